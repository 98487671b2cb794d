#include "platform/resources/file_text.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>

namespace pellory::resources {

base::Result<std::string> readFileText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return base::Error{path + ": " + std::strerror(errno)};
  std::ostringstream content;
  content << in.rdbuf();
  if (in.bad()) return base::Error{path + ": read failed"};
  return content.str();
}

}  // namespace pellory::resources
