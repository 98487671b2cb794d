#pragma once

#include <vector>

#include "daymodel/day_names.h"
#include "daymodel/widget_sharable.h"
#include "platform/calendar/device_calendar.h"

namespace pellory::daymodel {

using DayItems = std::vector<WidgetSharable::CombinedGoal>;

// A day's keys are those that name it (DayNames): the key this device writes for it, or the same day's
// key as written under another locale's digits or calendar. So is a task's planned day.

// For a task: its isDone, whatever the day. For a goal: its doneDays value of the instant's day is true.
bool isDoneOn(const WidgetSharable::CombinedGoal& item, calendar::Instant instant,
              const calendar::DeviceCalendar& calendar);
// The same for a day whose names are made already: a list asks it of every item.
bool isDoneOn(const WidgetSharable::CombinedGoal& item, const DayNames& day);
bool isDoneToday(const WidgetSharable::CombinedGoal& item, const calendar::DeviceCalendar& calendar);

// The tasks planned for the instant's day (their completionDayString names it), then the goals scheduled on
// its weekday, in snapshot order.
DayItems dayItems(calendar::Instant instant, const std::vector<WidgetSharable::Task>& tasks,
                  const std::vector<WidgetSharable::Goal>& goals, const calendar::DeviceCalendar& calendar);
// As dayItems, each goal holding in doneDays only its entries for the instant's day (under any key naming
// it): every done check and arrangement of that day comes out as from dayItems, without copying the goals'
// histories. For a view of that one day.
DayItems dayItemsOfDay(calendar::Instant instant, const std::vector<WidgetSharable::Task>& tasks,
                       const std::vector<WidgetSharable::Goal>& goals,
                       const calendar::DeviceCalendar& calendar);
// The items of today's list that are done today.
DayItems completedTodayItems(const std::vector<WidgetSharable::Task>& tasks,
                             const std::vector<WidgetSharable::Goal>& goals,
                             const calendar::DeviceCalendar& calendar);
// hideCompleted and completedToBottom applied for the instant's day; a stable partition.
DayItems arrangedForDisplay(DayItems items, calendar::Instant instant,
                            const WidgetSharable::Settings& settings,
                            const calendar::DeviceCalendar& calendar);

// The progress counts of a day: done never exceeds total.
struct DayProgress {
  int done = 0;
  int total = 0;
  bool operator==(const DayProgress&) const = default;
};
// total = size of today's list, done = size of the completed-today list.
DayProgress todayProgress(const WidgetSharable& snapshot, const calendar::DeviceCalendar& calendar);

}  // namespace pellory::daymodel
