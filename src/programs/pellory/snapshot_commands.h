#pragma once

#include <CLI/CLI.hpp>

#include "cli/command_line.h"

namespace pellory::cli {

// pellory snapshot check FILE | normalize FILE | put FILE [--device D] [--as-text] | get [--device D]
//   check      prints "ok: N tasks, M goals" when FILE reads as a snapshot
//   normalize  prints the snapshot as this system writes it back
//   put        stores FILE's bytes under "widgetSharableData" in the device's app group (as text with
//              --as-text), the way the phone application or the watch app writes it
//   get        prints the stored bytes as they are
void registerSnapshotCommands(CLI::App& app, const CommandOutput& output);

}  // namespace pellory::cli
