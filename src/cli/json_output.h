#pragma once

#include <CLI/CLI.hpp>
#include <functional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "cli/command_line.h"

namespace pellory::cli {

// Where a command's JSON goes: standard output, or the file of `-o FILE` / `--output FILE`. With a file,
// standard output keeps only what the extension process itself prints there, so the JSON stays clean.
class JsonOutput {
 public:
  // Adds -o/--output FILE to the command.
  void addTo(CLI::App& command);

  // Prints one JSON document and a newline: into the file when one was given (written whole, replacing
  // what it held; a reader sees the old or the new content), else on out. Throws CommandError naming
  // the file when it cannot be written.
  void print(const CommandOutput& output, std::string_view json) const;
  // The same for bytes printed as they are, with no newline added (a stored value).
  void writeAsIs(const CommandOutput& output, std::string_view bytes) const;
  // The same for a document `write` streams, never held whole: into a temporary file beside the file,
  // renamed over it once complete, or on out.
  void stream(const CommandOutput& output, const std::function<void(std::ostream&)>& write) const;

  // The option as a command line that sets it again (nothing when it was left out).
  std::vector<std::string> commandLine() const;

  // The file given, or empty for standard output.
  const std::string& file() const { return file_; }

 private:
  std::string file_;
};

}  // namespace pellory::cli
