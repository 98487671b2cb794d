#pragma once

#include <CLI/CLI.hpp>

#include "cli/command_line.h"

namespace pellory::cli {

// Registers the `phone` group: the phone application stand-in on the phone device.
//   phone serve [--ai-answer MODE]      the link endpoint and publisher, until interrupted
//   phone add task TITLE [--day D] [--color C]
//   phone add goal TITLE [--days 2,4,6] [--color C]
//   phone list                          the records as the phone publishes them (snapshot JSON)
//   phone tick ID [--day D]             flips a task, or a goal's day
//   phone reset                         removes every record
// Each first takes over a stored snapshot marked by a widget tap, as the application does when it
// becomes active; serve also does so whenever the stored snapshot changes.
CLI::App& registerPhoneCommands(CLI::App& app, const CommandOutput& output);

}  // namespace pellory::cli
