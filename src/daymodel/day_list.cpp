#include "daymodel/day_list.h"

#include <algorithm>

namespace pellory::daymodel {
namespace {

// Whether the item is done on the day of the key. A list operation formats its day's key once and asks
// this for every item: the same key isDoneOn would format per item, at a fraction of the cost.
bool isDoneOnKey(const WidgetSharable::CombinedGoal& item, std::string_view dayKey) {
  if (const WidgetSharable::Task* task = item.task()) return task->isDone;
  return item.goal()->doneDays.isDone(dayKey);
}

}  // namespace

bool isDoneOn(const WidgetSharable::CombinedGoal& item, calendar::Instant instant,
              const calendar::DeviceCalendar& calendar) {
  return item.isTask() ? item.task()->isDone : isDoneOnKey(item, calendar.dayKey(instant));
}

bool isDoneToday(const WidgetSharable::CombinedGoal& item, const calendar::DeviceCalendar& calendar) {
  return isDoneOn(item, calendar.now(), calendar);
}

DayItems dayItems(calendar::Instant instant, const std::vector<WidgetSharable::Task>& tasks,
                  const std::vector<WidgetSharable::Goal>& goals, const calendar::DeviceCalendar& calendar) {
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
                             const std::vector<WidgetSharable::Goal>& goals,
                             const calendar::DeviceCalendar& calendar) {
  const calendar::Instant now = calendar.now();
  const std::string key = calendar.dayKey(now);
  DayItems items = dayItems(now, tasks, goals, calendar);
  std::erase_if(items, [&](const WidgetSharable::CombinedGoal& item) { return !isDoneOnKey(item, key); });
  return items;
}

DayItems arrangedForDisplay(DayItems items, calendar::Instant instant,
                            const WidgetSharable::Settings& settings,
                            const calendar::DeviceCalendar& calendar) {
  const std::string key = calendar.dayKey(instant);
  const auto done = [&](const WidgetSharable::CombinedGoal& item) { return isDoneOnKey(item, key); };
  if (settings.hideCompleted) std::erase_if(items, done);
  if (settings.completedToBottom) {
    std::stable_partition(items.begin(), items.end(), [&](const auto& item) { return !done(item); });
  }
  return items;
}

DayProgress todayProgress(const WidgetSharable& snapshot, const calendar::DeviceCalendar& calendar) {
  // Both counts come from one reading of the clock: read twice, a midnight in between could count the
  // done items of one day against the list of another, and done could exceed total.
  const calendar::Instant now = calendar.now();
  const std::string key = calendar.dayKey(now);
  const DayItems today = dayItems(now, snapshot.tasks, snapshot.goals, calendar);
  const auto done = std::count_if(today.begin(), today.end(), [&](const WidgetSharable::CombinedGoal& item) {
    return isDoneOnKey(item, key);
  });
  return {static_cast<int>(done), static_cast<int>(today.size())};
}

}  // namespace pellory::daymodel
