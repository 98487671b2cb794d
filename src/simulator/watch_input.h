#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/base/result.h"
#include "simulator/page_json.h"

namespace pellory::simulator {

// Whether a line from the page is one of the watch app's input events that a person makes: "tap X Y",
// "tap-row N", "swipe left|right", "scroll DY", "tap-add", "tap-close", "alert-ok", "tap-mic",
// "tap-generate", "tap-add-all", "delete-item N", "type TEXT", "scene background|active", with finite
// numbers. Events that touch files or the host ("render", "speak", "quit", …) are refused: the page
// only ever acts as the watch's wearer.
base::Status checkWatchInput(const std::string& line);

// What the simulator reads from one line the watch app prints (one JSON object per line):
// {"event": "render", "out": FILE} when a screen was drawn, {"event": "tree", "record": {…}} with the
// laid-out screen, {"event": "complicationsReloaded"} when the complications' timelines reload, and
// {"event": "view", "changed": WHAT, "animation": CURVE} when the app's views changed, with the animation
// the change was made in, if any, and {"event": "refused", "line": N, "error": WHY} when it refused its
// n-th line (counted from 1).
struct WatchOutput {
  enum class ViewChange { none, withoutAnimation, animated };
  struct Refusal {
    int line = 0;
    std::string error;
  };
  std::optional<std::filesystem::path> renderedFile;
  std::optional<TreeSummary> tree;
  std::optional<Refusal> refusal;
  bool complicationsReloaded = false;
  ViewChange viewChange = ViewChange::none;
};
// Nothing when the line is not a JSON object.
std::optional<WatchOutput> readWatchOutput(const std::string& line);

}  // namespace pellory::simulator
