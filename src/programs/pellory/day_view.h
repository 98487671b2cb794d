#pragma once

#include <string>

#include "daymodel/widget_sharable.h"
#include "platform/calendar/device_calendar.h"

namespace pellory::cli {

// The day of the calendar's "now" in the snapshot, as one JSON object:
// {"dayKey", "weekday", "items": [CombinedGoal...], "display": [CombinedGoal...], "done", "total"}.
// items are the day's list in order, display the same arranged with the snapshot's settings, and
// done/total the day's counts.
std::string dayViewJson(const daymodel::WidgetSharable& snapshot, const calendar::DeviceCalendar& calendar);

}  // namespace pellory::cli
