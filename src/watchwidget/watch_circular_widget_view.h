#pragma once

#include "platform/ui/view.h"
#include "watchwidget/watch_widget_entry.h"

namespace pellory::watchwidget {

// Today's progress as a ring over the face's backdrop: a track with a gap at 12 o'clock, the done
// share of it drawn solid, a checkmark in the gap (opaque once everything is done) and the count
// "done / total" in the middle ("-" on a day with nothing scheduled). White on the face's colours.
// Shown for the circular and the corner complications.
struct WatchCircularWidgetView {
  SharedWidgetSharable sharable;

  // Where the progress arc ends on the circle's path: 0.1 (its start, nothing done or nothing
  // scheduled) up to 0.9 (everything done).
  static double progressEnd(int done, int total);

  ui::View body(const ui::Environment& environment) const;
};

}  // namespace pellory::watchwidget
