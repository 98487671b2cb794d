#include "phoneapp/reconciliation.h"

#include <map>
#include <string_view>
#include <utility>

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

LostItems lostItems(const daymodel::WidgetSharable& stored, const PhoneRecords::Held& held) {
  const std::string own = "x-coredata://" + held.storeIdentifier + "/";
  auto lost = [&](const std::string& id) { return id.starts_with(own) && !held.identities.contains(id); };
  LostItems items;
  for (const auto& task : stored.tasks) items.tasks += lost(task.objectIDString);
  for (const auto& goal : stored.goals) items.goals += lost(goal.objectIDString);
  return items;
}

void applyToSnapshot(daymodel::WidgetSharable& records, const std::vector<CompletionChange>& changes) {
  std::map<std::string_view, std::vector<daymodel::WidgetSharable::Task*>> tasks;
  for (auto& task : records.tasks) tasks[task.objectIDString].push_back(&task);
  std::map<std::string_view, std::vector<daymodel::WidgetSharable::Goal*>> goals;
  for (auto& goal : records.goals) goals[goal.objectIDString].push_back(&goal);
  for (const CompletionChange& change : changes) {
    if (change.kind == CompletionChange::Kind::Task) {
      if (auto found = tasks.find(change.objectID); found != tasks.end()) {
        for (auto* task : found->second) task->isDone = change.done;
      }
      continue;
    }
    auto found = goals.find(change.objectID);
    if (found == goals.end()) continue;
    for (auto* goal : found->second) {
      if (change.done) {
        goal->doneDays.set(change.dayKey, true);
      } else {
        goal->doneDays.erase(change.dayKey);
      }
    }
  }
}

base::Status takeOverInto(PhoneRecords& records, const std::vector<CompletionChange>& changes) {
  return records.changeAtomically([&](PhoneRecords& inside) -> base::Status {
    // A goal's changed days come one after the other (completionsToTakeOver lists them goal by goal); each
    // run of them is one update of the goal's record.
    for (std::size_t i = 0; i < changes.size();) {
      const CompletionChange& change = changes[i];
      if (change.kind == CompletionChange::Kind::Task) {
        if (base::Status done = inside.setTaskDone(change.objectID, change.done); !done) return done;
        ++i;
        continue;
      }
      std::vector<std::pair<std::string, bool>> days;
      for (; i < changes.size() && changes[i].kind == CompletionChange::Kind::GoalDay &&
             changes[i].objectID == change.objectID;
           ++i) {
        days.emplace_back(changes[i].dayKey, changes[i].done);
      }
      if (base::Status done = inside.setGoalDays(change.objectID, days); !done) return done;
    }
    return base::Status::success();
  });
}

std::string describeTakeOver(std::size_t changes) {
  const std::string digits = std::to_string(changes);
  std::string count;
  for (std::size_t i = 0; i < digits.size(); ++i) {
    if (i > 0 && (digits.size() - i) % 3 == 0) count += ',';
    count += digits[i];
  }
  return count + (changes == 1 ? " change" : " changes") + " from the widgets";
}

}  // namespace pellory::phoneapp
