#pragma once

#include <CLI/CLI.hpp>
#include <vector>

#include "cli/command_line.h"
#include "cli/program_groups.h"

namespace pellory::cli {

// Adds `--completion SHELL` (bash): prints the shell's completion script for every command of pellory,
// the front door's own and those of the programs it becomes for `groups` (each asked for its tree), and
// ends the run with success. Fails with CommandError when a program cannot tell its commands.
void addCompletionOption(CLI::App& app, std::vector<ProgramGroup> groups, const CommandOutput& output);

}  // namespace pellory::cli
