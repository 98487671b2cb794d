#include "phoneapp/snapshot_import.h"

namespace pellory::phoneapp {
namespace {

constexpr int kDaysAround = 400;

calendar::Instant dayOfKey(const calendar::DeviceCalendar& calendar, const std::string& key) {
  calendar::Instant today = calendar.removeTimeStampSafe(calendar.now());
  for (int distance = 0; distance <= kDaysAround; ++distance) {
    for (int offset : {distance, -distance}) {
      calendar::Instant day = calendar.addingDays(today, offset);
      if (calendar.dayKey(day) == key) return day;
    }
  }
  return today;
}

}  // namespace

base::Status importSnapshot(PhoneRecords& records, const daymodel::WidgetSharable& snapshot) {
  for (const auto& task : snapshot.tasks) {
    auto id =
        records.addTask({task.title, task.color, dayOfKey(records.calendar(), task.completionDayString)});
    if (!id) return id.error();
    if (task.isDone) {
      if (base::Status done = records.setTaskDone(*id, true); !done) return done;
    }
  }
  for (const auto& goal : snapshot.goals) {
    auto id = records.addGoal({goal.title, goal.color, goal.activeDays});
    if (!id) return id.error();
    std::vector<std::string> doneKeys;
    goal.doneDays.forEach([&](std::string_view key, bool done) {
      if (done) doneKeys.emplace_back(key);
    });
    for (const std::string& key : doneKeys) {
      if (base::Status done = records.setGoalDone(*id, key, true); !done) return done;
    }
  }
  return {};
}

}  // namespace pellory::phoneapp
