#pragma once

#include <CLI/CLI.hpp>

#include "cli/command_line.h"

namespace pellory::cli {

// Registers the `watch` group:
//   watch run [--data-dir DIR] [--script FILE] [--virtual-time] [--now …] [--time-zone …] [--locale …]
//             [--languages …]
// runs the watch app on the watch device, talking to whatever phone listens on the link, driven by the
// event vocabulary (runWatchEventLine) read from FILE or standard input; what happens is printed as
// one JSON object per line.
void registerWatchCommands(CLI::App& app, const CommandOutput& output);

}  // namespace pellory::cli
