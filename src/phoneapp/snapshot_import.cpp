#include "phoneapp/snapshot_import.h"

#include <map>

namespace pellory::phoneapp {
namespace {

constexpr int kDaysAround = 400;

// The days within kDaysAround of today by their keys; where two days share a key (a calendar's repeated
// key), the one nearer today, and of two as near the later one.
std::map<std::string, calendar::Instant> daysByKey(const calendar::DeviceCalendar& calendar) {
  const calendar::Instant today = calendar.removeTimeStampSafe(calendar.now());
  std::map<std::string, calendar::Instant> days;
  for (int distance = 0; distance <= kDaysAround; ++distance) {
    for (int offset : {distance, -distance}) {
      const calendar::Instant day = calendar.addingDays(today, offset);
      days.emplace(calendar.dayKey(day), day);
    }
  }
  return days;
}

}  // namespace

base::Status importSnapshot(PhoneRecords& records, const daymodel::WidgetSharable& snapshot) {
  // A key from further away than the days around today is planned for today.
  const std::map<std::string, calendar::Instant> days = daysByKey(records.calendar());
  const calendar::Instant today = records.calendar().removeTimeStampSafe(records.calendar().now());
  std::vector<NewTask> tasks;
  for (const auto& task : snapshot.tasks) {
    const auto day = days.find(task.completionDayString);
    tasks.push_back({task.title, task.color, day == days.end() ? today : day->second});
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
