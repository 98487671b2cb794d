#include "phoneapp/phone_records.h"

#include <algorithm>
#include <charconv>

#include "appmodel/pellory_model.h"
#include "daymodel/day_names.h"

namespace pellory::phoneapp {
namespace {

using appmodel::GoalEntity;
using appmodel::TaskEntity;

// How far from today the day of a toggled key is looked for: a watch toggles yesterday, today or
// tomorrow, and the command line names any day of about a year around.
constexpr int kDaysAToggleReaches = 400;

template <class T>
const T* attribute(const storage::ManagedObject& object, const std::string& name) {
  return std::get_if<T>(&object.value(name));
}

std::string textOf(const storage::ManagedObject& object, const std::string& name) {
  const std::string* text = attribute<std::string>(object, name);
  return text ? *text : std::string();
}

std::int64_t orderOf(const storage::ManagedObject& object) {
  const std::int64_t* order = attribute<std::int64_t>(object, "displayOrder");
  return order ? *order : 0;
}

// Display order first, insertion order among equals (the fetch returns insertion order).
std::vector<storage::ManagedObject> inDisplayOrder(std::vector<storage::ManagedObject> objects) {
  std::stable_sort(objects.begin(), objects.end(),
                   [](const storage::ManagedObject& a, const storage::ManagedObject& b) {
                     return orderOf(a) < orderOf(b);
                   });
  return objects;
}

}  // namespace

PhoneRecords::PhoneRecords(storage::ManagedObjectContext& context, calendar::DeviceCalendar calendar)
    : context_(context), calendar_(std::move(calendar)) {}

base::Result<std::int64_t> PhoneRecords::nextDisplayOrder(const char* entityName) const {
  auto objects = context_.fetch(storage::FetchRequest{entityName});
  if (!objects) return objects.error();
  std::int64_t next = 0;
  for (const storage::ManagedObject& object : *objects) next = std::max(next, orderOf(object) + 1);
  return next;
}

base::Result<std::string> PhoneRecords::addTask(const NewTask& task) {
  auto added = addTasks({task});
  if (!added) return added.error();
  return std::move(added->front());
}

base::Result<std::string> PhoneRecords::addGoal(const NewGoal& goal) {
  auto added = addGoals({goal});
  if (!added) return added.error();
  return std::move(added->front());
}

base::Result<std::vector<std::string>> PhoneRecords::addTasks(const std::vector<NewTask>& tasks) {
  auto order = nextDisplayOrder(TaskEntity::kEntityName);
  if (!order) return order.error();
  const calendar::Instant now = calendar_.now();
  std::vector<std::string> ids;
  for (const NewTask& task : tasks) {
    const calendar::Instant day = calendar_.removeTimeStampSafe(task.day);
    storage::AttributeValues values = {
        {"title", task.title},
        {"color", task.color},
        {"completionDay", day},
        {"completionDayString", calendar_.dayKey(day)},
        {"creationDate", now},
        {"displayOrder", (*order)++},
        {"durationMinutes", std::int64_t{0}},
        {"isDone", false},
        {"isSubtasksHidden", false},
        {"priority", std::int64_t{0}},
        {"repeatRule", std::int64_t{0}},
    };
    auto id = context_.insert(TaskEntity::kEntityName, values);
    if (!id) return id.error();
    ids.push_back(std::move(id->uri));
  }
  return ids;
}

base::Result<std::vector<std::string>> PhoneRecords::addGoals(const std::vector<NewGoal>& goals) {
  auto order = nextDisplayOrder(GoalEntity::kEntityName);
  if (!order) return order.error();
  const calendar::Instant now = calendar_.now();
  std::vector<std::string> ids;
  for (const NewGoal& goal : goals) {
    storage::AttributeValues values = {
        {"title", goal.title},
        {"color", goal.color},
        {"creationDate", now},
        {"displayOrder", (*order)++},
        {"doneDaysStrings", storage::ValueSet{goal.doneDays}},
        {"defaultNotificationIsOn", false},
        {"goal", std::int64_t{1}},
        {"goalPeriodicity", std::int64_t{0}},
    };
    if (goal.activeDays) {
      storage::ValueSet days;
      for (std::int64_t day : *goal.activeDays) days.elements.insert(std::to_string(day));
      values["activeDays"] = days;
    }
    auto id = context_.insert(GoalEntity::kEntityName, values);
    if (!id) return id.error();
    ids.push_back(std::move(id->uri));
  }
  return ids;
}

base::Result<storage::ManagedObject> PhoneRecords::recordOf(const std::string& objectID,
                                                            const char* entityName) const {
  auto object = context_.object(storage::ManagedObjectID{objectID});
  bool isTask = std::string_view(entityName) == TaskEntity::kEntityName;
  if (!object || object->entityName != entityName) {
    return base::Error{std::string(isTask ? "no task " : "no goal ") + "with the identity " + objectID};
  }
  return object;
}

base::Status PhoneRecords::setTaskDone(const std::string& objectID, bool done) {
  auto task = recordOf(objectID, TaskEntity::kEntityName);
  if (!task) return task.error();
  storage::AttributeValues values = {{"isDone", done}};
  if (done) {
    calendar::Instant now = calendar_.now();
    values["actualCompletionDay"] = calendar_.removeTimeStampSafe(now);
    values["actualCompletionDayString"] = calendar_.dayKey(now);
  } else {
    values["actualCompletionDay"] = std::monostate{};
    values["actualCompletionDayString"] = std::monostate{};
  }
  return context_.update(task->objectID, values);
}

base::Status PhoneRecords::toggleTask(const std::string& objectID) {
  auto task = recordOf(objectID, TaskEntity::kEntityName);
  if (!task) return task.error();
  const bool* done = attribute<bool>(*task, "isDone");
  return setTaskDone(objectID, !(done && *done));
}

base::Status PhoneRecords::setGoalDone(const std::string& objectID, const std::string& dayKey, bool done) {
  return setGoalDays(objectID, {{dayKey, done}});
}

base::Status PhoneRecords::setGoalDays(const std::string& objectID,
                                       const std::vector<std::pair<std::string, bool>>& days) {
  auto goal = recordOf(objectID, GoalEntity::kEntityName);
  if (!goal) return goal.error();
  const storage::ValueSet* current = attribute<storage::ValueSet>(*goal, "doneDaysStrings");
  storage::ValueSet doneDays = current ? *current : storage::ValueSet{};
  for (const auto& [dayKey, done] : days) {
    if (done) {
      doneDays.elements.insert(dayKey);
    } else {
      doneDays.elements.erase(dayKey);
    }
  }
  return context_.update(goal->objectID, {{"doneDaysStrings", doneDays}});
}

base::Status PhoneRecords::toggleGoalDay(const std::string& objectID, const std::string& dayKey) {
  auto goal = recordOf(objectID, GoalEntity::kEntityName);
  if (!goal) return goal.error();
  // The key may be written under other digits or another calendar than keys the goal holds for the same
  // day (a watch under another locale, or this phone before its settings changed): the day is done when
  // any of them is there, and undone, all of them go, so none keeps it done.
  const std::optional<daymodel::DayNames> day =
      daymodel::nearestDayNamedBy(dayKey, calendar_, calendar_.now(), kDaysAToggleReaches);
  const auto namesTheDay = [&](const std::string& key) {
    return key == dayKey || (day && day->isNamedBy(key));
  };
  std::vector<std::pair<std::string, bool>> changes;
  if (const storage::ValueSet* days = attribute<storage::ValueSet>(*goal, "doneDaysStrings")) {
    for (const std::string& key : days->elements) {
      if (namesTheDay(key)) changes.emplace_back(key, false);
    }
  }
  if (changes.empty()) changes.emplace_back(dayKey, true);
  return setGoalDays(objectID, changes);
}

base::Status PhoneRecords::removeAll() {
  for (const char* entity : {TaskEntity::kEntityName, GoalEntity::kEntityName}) {
    auto objects = context_.fetch(storage::FetchRequest{entity});
    if (!objects) return objects.error();
    for (const storage::ManagedObject& object : *objects) {
      if (base::Status removed = context_.remove(object.objectID); !removed) return removed;
    }
  }
  return {};
}

base::Result<PhoneRecords::Held> PhoneRecords::held() const {
  Held held;
  base::Result<std::string> identifier = context_.storeIdentifier();
  if (!identifier) return identifier.error();
  held.storeIdentifier = std::move(*identifier);
  for (const storage::FetchRequest& request : {TaskEntity::fetchRequest(), GoalEntity::fetchRequest()}) {
    auto ids = context_.fetchObjectIDs(request);
    if (!ids) return ids.error();
    for (storage::ManagedObjectID& id : *ids) held.identities.insert(std::move(id.uri));
  }
  return held;
}

base::Result<daymodel::WidgetSharable> PhoneRecords::snapshot(
    const daymodel::WidgetSharable::Settings& settings) const {
  daymodel::WidgetSharable snapshot;
  snapshot.settings = settings;
  auto tasks = context_.fetch(TaskEntity::fetchRequest());
  if (!tasks) return tasks.error();
  for (const storage::ManagedObject& object : inDisplayOrder(*tasks)) {
    const bool* done = attribute<bool>(object, "isDone");
    snapshot.tasks.push_back({textOf(object, "title"), textOf(object, "color"),
                              textOf(object, "completionDayString"), done && *done, object.objectID.uri});
  }
  auto goals = context_.fetch(GoalEntity::fetchRequest());
  if (!goals) return goals.error();
  for (const storage::ManagedObject& object : inDisplayOrder(*goals)) {
    if (attribute<calendar::Instant>(object, "archivedAt")) continue;
    daymodel::WidgetSharable::Goal goal;
    goal.title = textOf(object, "title");
    goal.color = textOf(object, "color");
    goal.objectIDString = object.objectID.uri;
    if (const storage::ValueSet* days = attribute<storage::ValueSet>(object, "doneDaysStrings")) {
      for (const std::string& key : days->elements) goal.doneDays.set(key, true);
    }
    if (const storage::ValueSet* active = attribute<storage::ValueSet>(object, "activeDays")) {
      std::set<std::int64_t> weekdays;
      for (const std::string& day : active->elements) {
        std::int64_t number = 0;
        const auto [end, error] = std::from_chars(day.data(), day.data() + day.size(), number);
        if (error == std::errc() && end == day.data() + day.size()) weekdays.insert(number);
      }
      goal.activeDays = weekdays;
    }
    snapshot.goals.push_back(std::move(goal));
  }
  return snapshot;
}

base::Result<bool> PhoneRecords::changeOnce(const std::string& receipt,
                                            const std::function<base::Status(PhoneRecords&)>& change) {
  return context_.saveTogether(receipt, [&] { return change(*this); });
}

base::Status PhoneRecords::changeAtomically(const std::function<base::Status(PhoneRecords&)>& change) {
  return context_.saveAtomically([&] { return change(*this); });
}

}  // namespace pellory::phoneapp
