#pragma once

#include "platform/ui/view.h"

namespace pellory::watchapp {

// The three day pages of the watch: a list headed by the day's title and its done count, one
// WatchGoalRow per item, or an empty state ("All done" when every item is hidden as done, "Nothing
// planned" when the day has none). Each reads the WatchDataStore from the environment (a page shown
// without it is a programming error) and recomputes its items from the store's snapshot at every
// layout. A page's list is lazy: it makes only the rows it shows. It is scrolled as the ui::ListState in
// the environment says (the view that pages them keeps one per page; absent: the top).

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
