#include "cli/json_output.h"

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "cli/cli_options.h"
#include "platform/storage/private_files.h"

namespace pellory::cli {

namespace {

// Where FILE's bytes go. A device or a pipe (/dev/stdout, a FIFO) is written as it is, never replaced
// by a file of that name; a link to a file keeps being a link: the file it names is replaced.
struct OutputTarget {
  std::filesystem::path path;
  bool inPlace = false;
};

OutputTarget targetOf(const std::string& file) {
  std::error_code error;
  const std::filesystem::file_type type = std::filesystem::status(file, error).type();  // through links
  if (type == std::filesystem::file_type::character || type == std::filesystem::file_type::fifo ||
      type == std::filesystem::file_type::block || type == std::filesystem::file_type::socket) {
    return {file, true};
  }
  if (type == std::filesystem::file_type::regular) {
    if (std::filesystem::path resolved = std::filesystem::canonical(file, error); !error) return {resolved};
  }
  return {file};
}

// Whether a file can be written at FILE, tried before the command runs: a command that changes stored
// data must not change it and then fail to print what it did (a retried tap would flip it back).
std::string writableFileProblem(const std::string& file) {
  if (file.empty()) return "FILE must not be empty";
  if (std::filesystem::is_directory(file)) return "cannot write " + file + ": " + std::strerror(EISDIR);
  const OutputTarget target = targetOf(file);
  if (target.inPlace) {
    return ::access(target.path.c_str(), W_OK) == 0 ? ""
                                                    : "cannot write " + file + ": " + std::strerror(errno);
  }
  const std::string problem = fileCreationProblem(target.path.string());
  return problem.empty() ? problem : "cannot write " + file + ": " + problem;
}

base::Status writeInPlace(const std::filesystem::path& file, std::string_view bytes) {
  const int fd = ::open(file.c_str(), O_WRONLY | O_CLOEXEC);
  if (fd < 0) return base::Error{"cannot write " + file.string() + ": " + std::strerror(errno)};
  base::Status written = storage::writeAll(fd, bytes);
  ::close(fd);
  if (!written) return base::Error{"cannot write " + file.string() + ": " + written.error().message};
  return written;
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
  const OutputTarget target = targetOf(file_);
  const base::Status written =
      target.inPlace ? writeInPlace(target.path, bytes) : storage::replaceFileContent(target.path, bytes);
  if (!written) {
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
  const OutputTarget target = targetOf(file_);
  if (target.inPlace) {
    std::ofstream device(target.path, std::ios::binary);
    write(device);
    device << '\n';
    device.close();
    if (!device) throw CommandError("--output: cannot write " + file_);
    return;
  }
  const std::string destination = target.path.string();
  std::string temporary = destination + ".XXXXXX";
  const int fd = ::mkstemp(temporary.data());  // mode 0600
  if (fd < 0) throw CommandError("--output: cannot write " + file_ + ": " + std::strerror(errno));
  ::close(fd);
  std::ofstream file(temporary, std::ios::binary | std::ios::trunc);
  write(file);
  file << '\n';
  file.close();
  if (!file || std::rename(temporary.c_str(), destination.c_str()) != 0) {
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
