#include "cli/extension_program.h"

#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <sstream>
#include <system_error>

#include "cli/shell_words.h"
#include "platform/process/child_process.h"

namespace pellory::cli {
namespace {

// The argument vector of a program's run: its path, then the arguments.
class ArgumentVector {
 public:
  ArgumentVector(const std::filesystem::path& program, const std::vector<std::string>& arguments)
      : words_{program.string()} {
    words_.insert(words_.end(), arguments.begin(), arguments.end());
    for (std::string& word : words_) pointers_.push_back(word.data());
    pointers_.push_back(nullptr);
  }
  ArgumentVector(const ArgumentVector&) = delete;
  ArgumentVector& operator=(const ArgumentVector&) = delete;
  char* const* get() const { return pointers_.data(); }

 private:
  std::vector<std::string> words_;
  std::vector<char*> pointers_;
};

}  // namespace

std::filesystem::path programBesideThisOne(std::string_view name) {
  std::error_code error;
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) throw CommandError("cannot find this program's own folder: " + error.message());
  return self.parent_path() / name;
}

int runProgram(const std::filesystem::path& program, const std::vector<std::string>& arguments,
               std::ostream& out, std::ostream& err) {
  const base::Result<int> ended = process::runChildPassingOn(
      program, arguments,
      {[&out](std::string_view piece) { out.write(piece.data(), std::streamsize(piece.size())); },
       [&err](std::string_view piece) { err.write(piece.data(), std::streamsize(piece.size())); }},
      process::kNoTimeLimit);
  out.flush();
  err.flush();
  if (!ended) throw CommandError(ended.error().message);
  return *ended;
}

void replaceThisProcessWith(std::string_view program, const std::vector<std::string>& arguments) {
  const std::filesystem::path path = programBesideThisOne(program);
  const ArgumentVector argv(path, arguments);
  std::cout.flush();
  std::cerr.flush();
  std::fflush(nullptr);
  ::execv(path.c_str(), argv.get());
  throw CommandError("cannot start " + path.string() + ": " + std::strerror(errno));
}

void failWithExtension(std::string_view program, int status) {
  // A crash says nothing of its own.
  if (status > 128) {
    throw CommandError(std::string(program) + " ended on signal " + std::to_string(status - 128));
  }
  throw PassedOnFailure(status);
}

void runExtension(std::string_view program, const std::vector<std::string>& arguments,
                  const CommandOutput& output) {
  const int status = runProgram(programBesideThisOne(program), arguments, output.out, output.err);
  if (status != 0) failWithExtension(program, status);
}

std::vector<std::string> lastLinesOfExtension(std::string_view program,
                                              const std::vector<std::string>& commandLine, std::size_t count,
                                              const CommandOutput& output) {
  std::ostringstream said;
  const int status = runProgram(programBesideThisOne(program), commandLine, said, output.err);
  std::string text = std::move(said).str();
  if (status != 0) {
    output.out << text << std::flush;
    failWithExtension(program, status);
  }
  std::vector<std::string> lines;
  std::istringstream printed(std::move(text));
  for (std::string line; std::getline(printed, line);) lines.push_back(std::move(line));
  if (lines.size() < count || count == 0) {
    throw CommandError(std::string(program) + " answered " + std::to_string(lines.size()) + " lines for " +
                       std::to_string(count) + " requests");
  }
  const auto answer = lines.end() - static_cast<std::ptrdiff_t>(count);
  for (auto own = lines.begin(); own != answer; ++own) output.out << *own << '\n';
  output.out << std::flush;
  return {std::make_move_iterator(answer), std::make_move_iterator(lines.end())};
}

std::string lastLineOfExtension(std::string_view program, const std::vector<std::string>& commandLine,
                                const CommandOutput& output) {
  return lastLinesOfExtension(program, commandLine, 1, output).front();
}

// Never the running program itself: the demo also runs inside test programs, and starting one of those
// again would start its demo test again, without end.
std::filesystem::path pelloryProgram() {
  std::error_code error;
  std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
  std::filesystem::path program = self.parent_path() / "pellory";
  if (error || !std::filesystem::is_regular_file(program, error)) {
    throw CommandError("the program pellory is not beside " + self.string());
  }
  return program;
}

std::string pelloryCommandAsTyped(const std::vector<std::string>& arguments) {
  const std::filesystem::path program = pelloryProgram();
  std::vector<std::string> words = {program.string()};
  // The first pellory on the PATH is the one a shell runs: its bare name serves only when it is this one.
  std::istringstream folders(std::getenv("PATH") ? std::getenv("PATH") : "");
  for (std::string folder; std::getline(folders, folder, ':');) {
    std::error_code error;
    const std::filesystem::path found = std::filesystem::path(folder.empty() ? "." : folder) / "pellory";
    if (!std::filesystem::exists(found, error)) continue;
    if (std::filesystem::equivalent(found, program, error)) words.front() = "pellory";
    break;
  }
  words.insert(words.end(), arguments.begin(), arguments.end());
  return shellWords(words);
}

}  // namespace pellory::cli
