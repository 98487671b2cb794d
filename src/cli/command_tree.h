#pragma once

#include <CLI/CLI.hpp>
#include <string>
#include <vector>

namespace pellory::cli {

// One command of a command line as completion needs it: its words after the program's name ("" for the
// program itself, "phone add task"), the commands below it, and its options' names (`--data-dir`, `-o`),
// those that take a value with "=" after them (`--data-dir=`).
struct CommandTreeEntry {
  std::string path;
  std::vector<std::string> commands;
  std::vector<std::string> options;

  bool operator==(const CommandTreeEntry&) const = default;
};

// The app's commands, the app first, then each command before those below it, in the order they were added.
std::vector<CommandTreeEntry> commandTreeOf(CLI::App& app);

// The tree as lines, an entry a line (path, commands and options separated by tabs, each list by spaces),
// and back; lines that do not read as entries are left out.
std::string commandTreeText(const std::vector<CommandTreeEntry>& tree);
std::vector<CommandTreeEntry> commandTreeFromText(const std::string& text);

// The command line that asks a program for its tree as text (`PROGRAM --command-tree`, nothing else): how
// the front door learns the commands of the programs it becomes. Programs answer it in runCommandLine.
inline constexpr const char* kCommandTreeFlag = "--command-tree";

// A bash completion script for `pellory` over the tree: commands and options at each command, the words
// of a command's path given in any order among its options, and file names where an option takes a
// value or a command takes a file.
std::string bashCompletionScript(const std::vector<CommandTreeEntry>& tree);

}  // namespace pellory::cli
