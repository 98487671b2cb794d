#include "cli/json_output.h"

#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "platform/storage/private_files.h"

namespace pellory::cli {

namespace {

// Whether a file can be written at FILE, tried before the command runs: a command that changes stored
// data must not change it and then fail to print what it did (a retried tap would flip it back).
std::string writableFileProblem(const std::string& file) {
  if (file.empty()) return "FILE must not be empty";
  if (std::filesystem::is_directory(file)) return "cannot write " + file + ": " + std::strerror(EISDIR);
  std::string probe = file + ".XXXXXX";
  const int fd = ::mkstemp(probe.data());
  if (fd < 0) return "cannot write " + file + ": " + std::strerror(errno);
  ::close(fd);
  ::unlink(probe.c_str());
  return "";
}

}  // namespace

void JsonOutput::addTo(CLI::App& command) {
  command.add_option("-o,--output", file_, "Write the JSON to FILE instead of standard output")
      ->type_name("FILE")
      ->check(writableFileProblem);
}

void JsonOutput::print(const CommandOutput& output, std::string_view json) const {
  std::string line(json);
  line += '\n';
  writeAsIs(output, line);
}

void JsonOutput::writeAsIs(const CommandOutput& output, std::string_view bytes) const {
  if (file_.empty()) {
    output.out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    output.out.flush();
    if (!output.out) throw CommandError("cannot write to standard output");
    return;
  }
  if (const base::Status written = storage::replaceFileContent(file_, bytes); !written) {
    throw CommandError("--output: " + written.error().message);
  }
}

void JsonOutput::stream(const CommandOutput& output, const std::function<void(std::ostream&)>& write) const {
  if (file_.empty()) {
    write(output.out);
    output.out << '\n' << std::flush;
    if (!output.out) throw CommandError("cannot write to standard output");
    return;
  }
  std::string temporary = file_ + ".XXXXXX";
  const int fd = ::mkstemp(temporary.data());  // mode 0600
  if (fd < 0) throw CommandError("--output: cannot write " + file_ + ": " + std::strerror(errno));
  ::close(fd);
  std::ofstream file(temporary, std::ios::binary | std::ios::trunc);
  write(file);
  file << '\n';
  file.close();
  if (!file || std::rename(temporary.c_str(), file_.c_str()) != 0) {
    const int error = errno;
    ::unlink(temporary.c_str());
    throw CommandError("--output: cannot write " + file_ + ": " + std::strerror(error));
  }
}

std::vector<std::string> JsonOutput::commandLine() const {
  if (file_.empty()) return {};
  return {"--output=" + file_};
}

}  // namespace pellory::cli
