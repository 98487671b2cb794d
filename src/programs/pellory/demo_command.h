#pragma once

#include <CLI/CLI.hpp>

#include "cli/command_line.h"

namespace pellory::cli {

// pellory demo [--out DIR] [--now INSTANT] [--time-zone TZ] [--locale L] [--languages L,L]
// Runs the demo's steps on the devices in DIR (default ./pellory-demo), one progress line per step
// on err, and prints today's day view of the stored sample snapshot on out.
void registerDemoCommand(CLI::App& app, const CommandOutput& output);

}  // namespace pellory::cli
