#include "phoneapp/reconciliation.h"

#include <map>

namespace pellory::phoneapp {

std::vector<CompletionChange> completionsToTakeOver(const daymodel::WidgetSharable& stored,
                                                    const daymodel::WidgetSharable& records) {
  std::vector<CompletionChange> changes;
  std::map<std::string, const daymodel::WidgetSharable::Task*> tasks;
  for (const auto& task : records.tasks) tasks[task.objectIDString] = &task;
  for (const auto& task : stored.tasks) {
    auto known = tasks.find(task.objectIDString);
    if (known != tasks.end() && known->second->isDone != task.isDone) {
      changes.push_back({CompletionChange::Kind::Task, task.objectIDString, "", task.isDone});
    }
  }
  std::map<std::string, const daymodel::WidgetSharable::Goal*> goals;
  for (const auto& goal : records.goals) goals[goal.objectIDString] = &goal;
  for (const auto& goal : stored.goals) {
    auto known = goals.find(goal.objectIDString);
    if (known == goals.end()) continue;
    goal.doneDays.forEach([&](std::string_view dayKey, bool done) {
      if (known->second->doneDays.isDone(dayKey) != done) {
        changes.push_back({CompletionChange::Kind::GoalDay, goal.objectIDString, std::string(dayKey), done});
      }
    });
  }
  return changes;
}

void applyToSnapshot(daymodel::WidgetSharable& records, const CompletionChange& change) {
  if (change.kind == CompletionChange::Kind::Task) {
    for (auto& task : records.tasks) {
      if (task.objectIDString == change.objectID) task.isDone = change.done;
    }
    return;
  }
  for (auto& goal : records.goals) {
    if (goal.objectIDString != change.objectID) continue;
    if (change.done) {
      goal.doneDays.set(change.dayKey, true);
    } else {
      goal.doneDays.erase(change.dayKey);
    }
  }
}

std::string describe(const CompletionChange& change) {
  std::string text = change.kind == CompletionChange::Kind::Task
                         ? "task " + change.objectID
                         : "goal " + change.objectID + " " + change.dayKey;
  return text + (change.done ? " done" : " not done");
}

}  // namespace pellory::phoneapp
