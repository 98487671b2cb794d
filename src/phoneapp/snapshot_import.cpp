#include "phoneapp/snapshot_import.h"

#include "daymodel/day_names.h"

namespace pellory::phoneapp {
namespace {

constexpr int kDaysAround = 400;

}  // namespace

base::Status importSnapshot(PhoneRecords& records, const daymodel::WidgetSharable& snapshot) {
  // A task's day is the day its key names, as this phone writes it or under another locale's digits or
  // calendar; a key that names none of the days around today is planned for today.
  const calendar::DeviceCalendar& calendar = records.calendar();
  const daymodel::DaysByKey days(calendar, calendar.now(), kDaysAround);
  const calendar::Instant today = calendar.removeTimeStampSafe(calendar.now());
  std::vector<NewTask> tasks;
  for (const auto& task : snapshot.tasks) {
    tasks.push_back({task.title, task.color, days.dayOf(task.completionDayString).value_or(today)});
  }
  auto taskIDs = records.addTasks(tasks);
  if (!taskIDs) return taskIDs.error();
  for (std::size_t i = 0; i < snapshot.tasks.size(); ++i) {
    if (!snapshot.tasks[i].isDone) continue;
    if (base::Status done = records.setTaskDone((*taskIDs)[i], true); !done) return done;
  }
  std::vector<NewGoal> goals;
  for (const auto& goal : snapshot.goals) {
    std::set<std::string> doneDays;
    goal.doneDays.forEach([&](std::string_view key, bool done) {
      if (done) doneDays.emplace(key);
    });
    goals.push_back({goal.title, goal.color, goal.activeDays, std::move(doneDays)});
  }
  if (auto goalIDs = records.addGoals(goals); !goalIDs) return goalIDs.error();
  return {};
}

}  // namespace pellory::phoneapp
