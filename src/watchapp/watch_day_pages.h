#pragma once

#include "platform/ui/view.h"

namespace pellory::watchapp {

// The three day pages of the watch: a list headed by the day's title and its done count, one
// WatchGoalRow per item, or an empty state ("All done" when every item is hidden as done, "Nothing
// planned" when the day has none). Each reads the WatchDataStore from the environment (a page shown
// without it is a programming error) and recomputes its items from the store's snapshot at every
// layout.
// How far a page's list is scrolled down, in points; set by the view that pages them (absent: the top).
struct WatchPageScroll {
  double offset = 0;
};

struct WatchYesterdayView {
  ui::View body(const ui::Environment& environment) const;
};
struct WatchTodayView {
  ui::View body(const ui::Environment& environment) const;
};
// Goals cannot be ticked here: their rows refuse the tap.
struct WatchTomorrowView {
  ui::View body(const ui::Environment& environment) const;
};

}  // namespace pellory::watchapp
