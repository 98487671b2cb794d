#pragma once

#include <CLI/CLI.hpp>

#include "cli/command_line.h"

namespace pellory::cli {

// pellory link request-sharable | send-action ACTION --object-id ID [--day-key K] | ai-generate TEXT | status
// The watch's end of the link, talking to whatever phone listens under the same --data-dir:
//   request-sharable  prints the snapshot the phone replies with (JSON), or sends as a file when it is too
//                     large for a reply; when none comes, the snapshot of the older application context
//                     the watch keeps, with one line on stderr saying so and from when, and exit status 3
//                     (without one, it says why none came, exit status 1)
//   send-action       toggleTask or toggleGoalDay, delivered as an interactive message or queued for
//                     background transfer; prints which carried it
//   ai-generate       prints the phone's WatchAIResult (JSON), or the error
//   status            prints {"activationState": 0|1|2, "reachable": true|false, "queuedUserInfo": n}
void registerLinkCommands(CLI::App& app, const CommandOutput& output);

}  // namespace pellory::cli
