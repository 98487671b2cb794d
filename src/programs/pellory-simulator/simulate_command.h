#pragma once

#include <CLI/CLI.hpp>

#include "cli/command_line.h"

namespace pellory::cli {

// pellory simulate [--data-dir DIR] [--port N] [--no-browser]
// Brings the phone stand-in, the watch app and the simulator's page server up on the devices in DIR
// (seeding the sample records when DIR holds no phone yet), prints the page's address on out and serves
// until interrupted; Ctrl-C stops everything it started.
void registerSimulateCommand(CLI::App& app, const CommandOutput& output);

}  // namespace pellory::cli
