#pragma once

#include <memory>
#include <string>

#include "daymodel/day_list.h"
#include "daymodel/widget_sharable.h"
#include "platform/calendar/device_calendar.h"

namespace pellory::phonewidget {

// The snapshot the views of one render share. Copying a view copies the pointer, never the snapshot,
// which for a heavy user holds hundreds of thousands of day entries.
using SharedWidgetSharable = std::shared_ptr<const daymodel::WidgetSharable>;

// What the widget views show of a snapshot at one instant: the display list (today's list after
// hideCompleted and completedToBottom) and the counts of today's list. A value computed afresh for
// every render.
struct WidgetDay {
  calendar::Instant now;
  daymodel::DayNames today;  // the keys that name today, whatever locale wrote them
  daymodel::DayItems display;
  int done = 0;
  int total = 0;

  int visible() const { return static_cast<int>(display.size()); }
  // A task that is done, or a goal whose entry for today is true.
  bool isCompletedToday(const daymodel::WidgetSharable::CombinedGoal& item) const;
};

// The day of `snapshot` at the calendar's current instant; every member is taken at that one instant.
WidgetDay widgetDay(const daymodel::WidgetSharable& snapshot, const calendar::DeviceCalendar& calendar);

// Members first … last (counted from 1) of the display list; fewer, or none, when it is shorter.
daymodel::DayItems displayItems(const WidgetDay& day, int first, int last);

}  // namespace pellory::phonewidget
