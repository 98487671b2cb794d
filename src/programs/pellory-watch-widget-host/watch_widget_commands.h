#pragma once

#include <CLI/CLI.hpp>

#include "cli/command_line.h"

namespace pellory::cli {

// Registers the `watch-widget` group, where each verb is one run of the complication extension process
// on the watch device, reading the snapshot the watch app cached in the watch's app group:
//   watch-widget request placeholder|snapshot|timeline --family FAMILY [--preview]
//   watch-widget render --family FAMILY --out FILE.png|FILE.svg [--preview]
//   watch-widget tree   --family FAMILY [--preview]
//   watch-widget draw   --family FAMILY … --out-dir DIR [--preview]: every complication named, from one run
//     of the extension, drawn into DIR/PelloryWatchWidget-FAMILY.png; one line of JSON each, in their
//     order: {"kind", "family", "out", "pixels": [w, h], "tree": the tree as `watch-widget tree` prints it}
// each with --data-dir, the calendar options (--now, --time-zone, --locale) and --languages.
void registerWatchWidgetCommands(CLI::App& app, const CommandOutput& output);

}  // namespace pellory::cli
