#include "phonewidget/widget_day.h"

#include <algorithm>

namespace pellory::phonewidget {

bool WidgetDay::isCompletedToday(const daymodel::WidgetSharable::CombinedGoal& item) const {
  // Today's names are made once per render rather than once per item: big snapshots hold hundreds.
  return daymodel::isDoneOn(item, today);
}

WidgetDay widgetDay(const daymodel::WidgetSharable& snapshot, const calendar::DeviceCalendar& calendar) {
  const calendar::Instant now = calendar.now();
  WidgetDay day{now, daymodel::DayNames(calendar, now), {}};
  daymodel::DayItems today = daymodel::dayItems(day.now, snapshot.tasks, snapshot.goals, calendar);
  day.total = static_cast<int>(today.size());
  day.done = static_cast<int>(std::ranges::count_if(
      today, [&](const daymodel::WidgetSharable::CombinedGoal& item) { return day.isCompletedToday(item); }));
  day.display = daymodel::arrangedForDisplay(std::move(today), day.now, snapshot.settings, calendar);
  return day;
}

daymodel::DayItems displayItems(const WidgetDay& day, int first, int last) {
  const auto size = static_cast<int>(day.display.size());
  const int from = std::clamp(first - 1, 0, size);
  const int to = std::clamp(last, from, size);
  return daymodel::DayItems(day.display.begin() + from, day.display.begin() + to);
}

}  // namespace pellory::phonewidget
