#include "daymodel/json_path.h"

#include "daymodel/json_string.h"

namespace pellory::daymodel {
namespace {

bool isIdentifier(std::string_view name) {
  if (name.empty()) return false;
  for (const char c : name) {
    const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
    if (!letter && !(c >= '0' && c <= '9')) return false;
  }
  return !(name[0] >= '0' && name[0] <= '9');
}

}  // namespace

void appendMemberSegment(std::string& path, std::string_view name, bool bracketed) {
  if (bracketed || !isIdentifier(name)) {
    path += '[';
    appendJsonString(path, name);
    path += ']';
    return;
  }
  if (!path.empty()) path += '.';
  path += name;
}

void appendIndexSegment(std::string& path, long long index) {
  path += '[';
  path += std::to_string(index);
  path += ']';
}

}  // namespace pellory::daymodel
