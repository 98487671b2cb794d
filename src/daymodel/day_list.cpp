#include "daymodel/day_list.h"

#include <algorithm>

namespace pellory {

bool isDoneOn(const WidgetSharable::CombinedGoal& item, Instant instant, const DeviceCalendar& calendar) {
  if (const WidgetSharable::Task* task = item.task()) return task->isDone;
  return item.goal()->doneDays.isDone(calendar.dayKey(instant));
}

bool isDoneToday(const WidgetSharable::CombinedGoal& item, const DeviceCalendar& calendar) {
  return isDoneOn(item, calendar.now(), calendar);
}

DayItems dayItems(Instant instant, const std::vector<WidgetSharable::Task>& tasks,
                  const std::vector<WidgetSharable::Goal>& goals, const DeviceCalendar& calendar) {
  DayItems items;
  const std::string key = calendar.dayKey(instant);
  for (const WidgetSharable::Task& task : tasks) {
    if (task.completionDayString == key) items.emplace_back(task);
  }
  const int weekday = calendar.weekdayNumber(instant);
  for (const WidgetSharable::Goal& goal : goals) {
    if (!goal.activeDays || goal.activeDays->contains(weekday)) items.emplace_back(goal);
  }
  return items;
}

DayItems completedTodayItems(const std::vector<WidgetSharable::Task>& tasks,
                             const std::vector<WidgetSharable::Goal>& goals, const DeviceCalendar& calendar) {
  const Instant now = calendar.now();
  DayItems items = dayItems(now, tasks, goals, calendar);
  std::erase_if(items,
                [&](const WidgetSharable::CombinedGoal& item) { return !isDoneOn(item, now, calendar); });
  return items;
}

DayItems arrangedForDisplay(DayItems items, Instant instant, const WidgetSharable::Settings& settings,
                            const DeviceCalendar& calendar) {
  const auto done = [&](const WidgetSharable::CombinedGoal& item) {
    return isDoneOn(item, instant, calendar);
  };
  if (settings.hideCompleted) std::erase_if(items, done);
  if (settings.completedToBottom) std::stable_partition(items.begin(), items.end(), std::not_fn(done));
  return items;
}

DayProgress todayProgress(const WidgetSharable& snapshot, const DeviceCalendar& calendar) {
  // Both counts are taken at the same instant, so a midnight between them cannot make done exceed total.
  const Instant now = calendar.now();
  const DayItems today = dayItems(now, snapshot.tasks, snapshot.goals, calendar);
  const auto done = std::count_if(today.begin(), today.end(), [&](const WidgetSharable::CombinedGoal& item) {
    return isDoneOn(item, now, calendar);
  });
  return {static_cast<int>(done), static_cast<int>(today.size())};
}

}  // namespace pellory
