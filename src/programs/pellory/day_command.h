#pragma once

#include <CLI/CLI.hpp>

#include "cli/command_line.h"

namespace pellory::cli {

// pellory day --snapshot FILE [--now INSTANT] [--day-offset N] [--time-zone TZ] [--locale L]
// Prints the day view (see day_view.h) of the instant's day moved by N calendar days.
void registerDayCommand(CLI::App& app, const CommandOutput& output);

}  // namespace pellory::cli
