#pragma once

#include "platform/ui/view.h"
#include "watchwidget/watch_widget_entry.h"

namespace pellory::watchwidget {

// The first three items of today's list, in its order (nothing hidden, nothing moved), one line each,
// struck through and followed by a checkmark when done today; or "There are no active goals today" in
// the middle when nothing is scheduled. White on the face's colours.
struct WatchRectangularWidgetView {
  SharedWidgetSharable sharable;

  ui::View body(const ui::Environment& environment) const;
};

}  // namespace pellory::watchwidget
