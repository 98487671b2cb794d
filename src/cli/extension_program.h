#pragma once

#include <filesystem>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "cli/command_line.h"

namespace pellory::cli {

// The widget extensions' own executables, each its own process as on the devices. They are built and
// installed beside `pellory`, which starts them.
inline constexpr std::string_view kPhoneWidgetExtensionProgram = "pellory-widget-extension";
inline constexpr std::string_view kWatchWidgetExtensionProgram = "pellory-watch-widget-extension";

// The program of that name in the folder of this process's own executable: where the host finds the
// extensions in the build folder and in an installed prefix alike. Throws CommandError when the
// executable's path cannot be read.
std::filesystem::path programBesideThisOne(std::string_view name);

// Runs the program with the arguments (no shell, nothing on its standard input) and waits for it.
// What it prints reaches `out` and `err` as it prints it, never held whole. Returns its exit status,
// or 128 + the signal that ended it. Throws CommandError when it cannot be started.
int runProgram(const std::filesystem::path& program, const std::vector<std::string>& arguments,
               std::ostream& out, std::ostream& err);

// Replaces this process with the program of that name beside this one, run with the arguments: it keeps
// this process's id, standard streams, signal mask and environment, so that its input, the signals sent
// to this process and its exit status are its own. What this process buffered for its streams is written
// first. Returns only by throwing CommandError, when the program cannot be started.
[[noreturn]] void replaceThisProcessWith(std::string_view program, const std::vector<std::string>& arguments);

// How a host's command ends when the extension's program it ran ended with `status` (not 0): with
// that status and no line of its own (PassedOnFailure), the program having said why; or, when a signal
// ended the program, with CommandError naming it.
[[noreturn]] void failWithExtension(std::string_view program, int status);

// One run of the extension's program for a verb of the host: its output is the verb's. When it fails,
// the verb fails with its status (PassedOnFailure), the extension having said why on err.
void runExtension(std::string_view program, const std::vector<std::string>& arguments,
                  const CommandOutput& output);

// One run of the extension's program for something the host asked of it: the last line it prints on
// stdout is returned, the lines before it (the extension's own) reach `output.out`. It fails as
// runExtension does.
std::string lastLineOfExtension(std::string_view program, const std::vector<std::string>& commandLine,
                                const CommandOutput& output);
// The same for something that answers with `count` lines: its last `count` lines, in order. Fails with
// CommandError when it printed fewer.
std::vector<std::string> lastLinesOfExtension(std::string_view program,
                                              const std::vector<std::string>& commandLine, std::size_t count,
                                              const CommandOutput& output);

// The `pellory` program beside the running one; throws CommandError when there is none.
std::filesystem::path pelloryProgram();

// The command line that runs `pellory` with the arguments, as a user pastes it into a shell: the bare name
// when the PATH finds this very program first, else its full path; every argument quoted as it must be.
std::string pelloryCommandAsTyped(const std::vector<std::string>& arguments);

}  // namespace pellory::cli
