#pragma once

#include <optional>
#include <string>

#include "platform/ui/geometry.h"
#include "platform/ui/layout_record.h"

namespace pellory::ui {

// The front-most node under a point that takes taps, and the button or gesture that handles it.
struct HitTestResult {
  int node = -1;     // the node that was hit (a shape, text, symbol or content shape)
  int handler = -1;  // the nearest enclosing node with an action or a text input; -1 when none
};

// Front to back: a node takes the tap where it draws (its shape; a text or symbol by its frame) or
// where its content shape lies; nodes under allowsHitTesting(false) and fully transparent ones are
// passed through, but a nearly transparent one still takes the tap, as on the platform.
// Absent when nothing is under the point.
std::optional<HitTestResult> hitTest(const LayoutRecord& record, Point point);

// Runs the action of the handler under the point; false when there is none.
bool tap(const LayoutRecord& record, Point point);
// Hands `text` to the text-field link under the point, as the platform's text input does when the
// user submits; false when no text-field link is there.
bool submitText(const LayoutRecord& record, Point point, const std::string& text);

}  // namespace pellory::ui
