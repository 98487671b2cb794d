#include "phoneapp/snapshot_import.h"

namespace pellory::phoneapp {
namespace {

constexpr int kDaysAround = 400;

Instant dayOfKey(const DeviceCalendar& calendar, const std::string& key) {
  Instant today = calendar.removeTimeStampSafe(calendar.now());
  for (int distance = 0; distance <= kDaysAround; ++distance) {
    for (int offset : {distance, -distance}) {
      Instant day = calendar.addingDays(today, offset);
      if (calendar.dayKey(day) == key) return day;
    }
  }
  return today;
}

}  // namespace

Status importSnapshot(PhoneRecords& records, const WidgetSharable& snapshot) {
  for (const auto& task : snapshot.tasks) {
    auto id =
        records.addTask({task.title, task.color, dayOfKey(records.calendar(), task.completionDayString)});
    if (!id) return id.error();
    if (task.isDone) {
      if (Status done = records.setTaskDone(*id, true); !done) return done;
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
      if (Status done = records.setGoalDone(*id, key, true); !done) return done;
    }
  }
  return {};
}

}  // namespace pellory::phoneapp
