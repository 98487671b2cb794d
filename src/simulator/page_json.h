#pragma once

#include <optional>
#include <string>
#include <vector>

#include "simulator/device_controls.h"
#include "simulator/recorded_motion.h"
#include "simulator/surfaces.h"

namespace pellory::simulator {

// A picture's size in points.
struct PictureSize {
  double width = 0;
  double height = 0;
};

// A tappable place of a laid-out tree: its frame in points and what a tap there runs.
struct TreeButton {
  double x = 0, y = 0, width = 0, height = 0;
  std::string action;
};

// An element a screen reader reads, as the tree lists it under "accessibility".
struct TreeElement {
  std::string label, value, hint;
  std::vector<std::string> traits, actions;
  double x = 0, y = 0, width = 0, height = 0;
};

// What the page needs of a laid-out tree (`pellory widget tree`): the canvas, the texts drawn and the
// buttons, in drawing order, and the accessibility elements in reading order. The page only shows them
// (the elements become its controls over the picture); what a click or an activation means is still found
// by the device's own hit testing. The animated nodes and the nodes with a transition are what the page
// plays between two pictures.
struct TreeSummary {
  PictureSize size;
  std::vector<std::string> texts;
  std::vector<TreeButton> buttons;
  std::vector<TreeElement> accessibility;
  std::vector<AnimatedNode> animated;
  std::vector<TransitionNode> transitions;
};
// Nothing when the text is not a laid-out tree.
std::optional<TreeSummary> summarizeTree(const std::string& treeJson);

// One line of `pellory widget draw`: the surface (KIND-FAMILY), the file its picture went to and its tree.
// Nothing when the line is not one of those.
struct DrawnWidget {
  std::string surfaceID;  // KIND-FAMILY
  std::string family;
  std::string file;
  TreeSummary tree;
};
std::optional<DrawnWidget> readDrawnWidget(const std::string& line);

// The page's events, each one line of JSON:
// {"id", "screen", "kind", "family", "width", "height", "texts": [...],
//  "buttons": [{"frame": [x, y, w, h], "action"}],
//  "accessibility": [{"label", "value", "hint", "traits": [...], "actions": [...], "frame": [x, y, w, h]}]
//  (absent keys of an element omitted), "version", "framesPerSecond",
//  "motions": [{"region": [x, y, w, h], "overPrevious", "what", "frames": [[a, b, c, d, tx, ty, opacity],
//  …]}]}
std::string surfaceEventJson(const Surface& surface, const TreeSummary& tree, int version,
                             const std::vector<Motion>& motions = {});
// {"source": "phone", "text": "received …"}
std::string logEventJson(const std::string& source, const std::string& text);
// {"source": "watch", "event": {the watch app's own line}}; a line that is not one JSON object from its
// first byte to its last (or holds a NUL or a line break) as logEventJson gives it.
std::string watchLogEventJson(const std::string& watchLine);
// {"clock": "2025-03-05T08:30:00Z" or null, "appearance", "locale", "phoneReachable", "aiAnswer",
//  "locales": [...], "aiAnswers": [...]}
std::string controlsEventJson(const DeviceControls& controls);

}  // namespace pellory::simulator
