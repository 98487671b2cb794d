#pragma once

#include <optional>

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

}  // namespace pellory::ui
