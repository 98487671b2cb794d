#pragma once

#include "daymodel/widget_sharable.h"
#include "platform/calendar/instant.h"
#include "platform/ui/view.h"

namespace pellory::watchapp {

// One row of a day page: the item's completion circle and its title. A tap ticks the item through the
// store in the environment (a click haptic first); with denyGoalToggle a goal refuses instead, with the
// failure haptic and one sideways shake, and nothing changes. The environment holds the
// WatchDataStore, the haptic engine and, for the shake, the WatchRowShakes of the pages.
struct WatchGoalRow {
  daymodel::WidgetSharable::CombinedGoal item;
  calendar::Instant day;  // the day of the page the row is on
  bool denyGoalToggle = false;

  ui::View body(const ui::Environment& environment) const;
};

}  // namespace pellory::watchapp
