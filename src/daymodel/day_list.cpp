#include "daymodel/day_list.h"

#include <algorithm>

namespace pellory::daymodel {

bool isDoneOn(const WidgetSharable::CombinedGoal& item, const DayNames& day) {
  if (const WidgetSharable::Task* task = item.task()) return task->isDone;
  return item.goal()->doneDays.isDone(day);
}

bool isDoneOn(const WidgetSharable::CombinedGoal& item, calendar::Instant instant,
              const calendar::DeviceCalendar& calendar) {
  return item.isTask() ? item.task()->isDone : isDoneOn(item, DayNames(calendar, instant));
}

bool isDoneToday(const WidgetSharable::CombinedGoal& item, const calendar::DeviceCalendar& calendar) {
  return isDoneOn(item, calendar.now(), calendar);
}

namespace {

// The tasks planned for the instant's day, then the goals scheduled on its weekday, in snapshot order:
// each goal as `take` makes it an item, given the day's names.
template <class TakeGoal>
DayItems itemsOfDay(calendar::Instant instant, const std::vector<WidgetSharable::Task>& tasks,
                    const std::vector<WidgetSharable::Goal>& goals, const calendar::DeviceCalendar& calendar,
                    TakeGoal take) {
  DayItems items;
  const DayNames day(calendar, instant);
  for (const WidgetSharable::Task& task : tasks) {
    if (day.isNamedBy(task.completionDayString)) items.emplace_back(task);
  }
  const int weekday = calendar.weekdayNumber(instant);
  for (const WidgetSharable::Goal& goal : goals) {
    if (!goal.activeDays || goal.activeDays->contains(weekday)) items.emplace_back(take(goal, day));
  }
  return items;
}

}  // namespace

DayItems dayItems(calendar::Instant instant, const std::vector<WidgetSharable::Task>& tasks,
                  const std::vector<WidgetSharable::Goal>& goals, const calendar::DeviceCalendar& calendar) {
  return itemsOfDay(instant, tasks, goals, calendar,
                    [](const WidgetSharable::Goal& goal, const DayNames&) { return goal; });
}

DayItems dayItemsOfDay(calendar::Instant instant, const std::vector<WidgetSharable::Task>& tasks,
                       const std::vector<WidgetSharable::Goal>& goals,
                       const calendar::DeviceCalendar& calendar) {
  return itemsOfDay(instant, tasks, goals, calendar,
                    [](const WidgetSharable::Goal& goal, const DayNames& day) {
                      return WidgetSharable::Goal{goal.title, goal.color, goal.doneDays.onlyDays({day}),
                                                  goal.objectIDString, goal.activeDays};
                    });
}

DayItems completedTodayItems(const std::vector<WidgetSharable::Task>& tasks,
                             const std::vector<WidgetSharable::Goal>& goals,
                             const calendar::DeviceCalendar& calendar) {
  const calendar::Instant now = calendar.now();
  const DayNames today(calendar, now);
  DayItems items = dayItems(now, tasks, goals, calendar);
  std::erase_if(items, [&](const WidgetSharable::CombinedGoal& item) { return !isDoneOn(item, today); });
  return items;
}

DayItems arrangedForDisplay(DayItems items, calendar::Instant instant,
                            const WidgetSharable::Settings& settings,
                            const calendar::DeviceCalendar& calendar) {
  const DayNames day(calendar, instant);
  const auto done = [&](const WidgetSharable::CombinedGoal& item) { return isDoneOn(item, day); };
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
  const DayNames day(calendar, now);
  const DayItems today = dayItems(now, snapshot.tasks, snapshot.goals, calendar);
  const auto done = std::count_if(today.begin(), today.end(), [&](const WidgetSharable::CombinedGoal& item) {
    return isDoneOn(item, day);
  });
  return {static_cast<int>(done), static_cast<int>(today.size())};
}

}  // namespace pellory::daymodel
