#pragma once

#include <CLI/CLI.hpp>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "cli/command_line.h"

namespace pellory::cli {

// How a verb of an extension runs when a host registers it: the host hands the verb's own command line
// (the verb and its options, as the extension's program takes them) to the extension's process.
using ExtensionForwarder = std::function<void(const std::vector<std::string>& commandLine)>;

// The callback of a verb whose arguments know their own command line (`commandLine()`): the verb's run
// in this process when `forward` is empty, else that command line handed to the extension's process.
template <class Arguments>
std::function<void()> verbCallback(std::shared_ptr<Arguments> arguments, const CommandOutput& output,
                                   const ExtensionForwarder& forward,
                                   void (*run)(const Arguments&, const CommandOutput&)) {
  if (forward) return [arguments, forward] { forward(arguments->commandLine()); };
  return [arguments, output, run] { run(*arguments, output); };
}

// The main of a program beside `pellory` that `pellory GROUP …` becomes: the verbs `registerVerbs` adds,
// run in this process, on the command line, whose help names them as the user typed them (`pellory phone
// serve`); returns the exit status as runCommandLine does.
int runProgramBesidePellory(int argc, const char* const* argv, const char* description,
                            const std::function<void(CLI::App&, const CommandOutput&)>& registerVerbs);

// The same for an extension's program, which a host starts under its own name, and whose verbs a host
// could forward.
int runExtensionProgram(int argc, const char* const* argv, const char* name, const char* description,
                        void (*registerVerbs)(CLI::App&, const CommandOutput&, const ExtensionForwarder&));

// The words of `head`, then those of `tail`.
inline std::vector<std::string> joined(std::vector<std::string> head, const std::vector<std::string>& tail) {
  head.insert(head.end(), tail.begin(), tail.end());
  return head;
}

}  // namespace pellory::cli
