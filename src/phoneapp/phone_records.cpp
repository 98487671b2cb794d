#include "phoneapp/phone_records.h"

#include <algorithm>
#include <charconv>

#include "appmodel/pellory_model.h"

namespace pellory::phoneapp {
namespace {

using appmodel::GoalEntity;
using appmodel::TaskEntity;

template <class T>
const T* attribute(const ManagedObject& object, const std::string& name) {
  return std::get_if<T>(&object.value(name));
}

std::string textOf(const ManagedObject& object, const std::string& name) {
  const std::string* text = attribute<std::string>(object, name);
  return text ? *text : std::string();
}

std::int64_t orderOf(const ManagedObject& object) {
  const std::int64_t* order = attribute<std::int64_t>(object, "displayOrder");
  return order ? *order : 0;
}

// Display order first, insertion order among equals (the fetch returns insertion order).
std::vector<ManagedObject> inDisplayOrder(std::vector<ManagedObject> objects) {
  std::stable_sort(objects.begin(), objects.end(),
                   [](const ManagedObject& a, const ManagedObject& b) { return orderOf(a) < orderOf(b); });
  return objects;
}

}  // namespace

PhoneRecords::PhoneRecords(ManagedObjectContext& context, DeviceCalendar calendar)
    : context_(context), calendar_(std::move(calendar)) {}

Result<std::int64_t> PhoneRecords::nextDisplayOrder(const char* entityName) const {
  auto objects = context_.fetch(FetchRequest{entityName});
  if (!objects) return objects.error();
  std::int64_t next = 0;
  for (const ManagedObject& object : *objects) next = std::max(next, orderOf(object) + 1);
  return next;
}

Result<std::string> PhoneRecords::addTask(const NewTask& task) {
  auto order = nextDisplayOrder(TaskEntity::kEntityName);
  if (!order) return order.error();
  Instant now = calendar_.now();
  Instant day = calendar_.removeTimeStampSafe(task.day);
  AttributeValues values = {
      {"title", task.title},
      {"color", task.color},
      {"completionDay", day},
      {"completionDayString", calendar_.dayKey(day)},
      {"creationDate", now},
      {"displayOrder", *order},
      {"durationMinutes", std::int64_t{0}},
      {"isDone", false},
      {"isSubtasksHidden", false},
      {"priority", std::int64_t{0}},
      {"repeatRule", std::int64_t{0}},
  };
  auto id = context_.insert(TaskEntity::kEntityName, values);
  if (!id) return id.error();
  return id->uri;
}

Result<std::string> PhoneRecords::addGoal(const NewGoal& goal) {
  auto order = nextDisplayOrder(GoalEntity::kEntityName);
  if (!order) return order.error();
  AttributeValues values = {
      {"title", goal.title},
      {"color", goal.color},
      {"creationDate", calendar_.now()},
      {"displayOrder", *order},
      {"doneDaysStrings", ValueSet{}},
      {"defaultNotificationIsOn", false},
      {"goal", std::int64_t{1}},
      {"goalPeriodicity", std::int64_t{0}},
  };
  if (goal.activeDays) {
    ValueSet days;
    for (std::int64_t day : *goal.activeDays) days.elements.insert(std::to_string(day));
    values["activeDays"] = days;
  }
  auto id = context_.insert(GoalEntity::kEntityName, values);
  if (!id) return id.error();
  return id->uri;
}

Result<ManagedObject> PhoneRecords::recordOf(const std::string& objectID, const char* entityName) const {
  auto object = context_.object(ManagedObjectID{objectID});
  bool isTask = std::string_view(entityName) == TaskEntity::kEntityName;
  if (!object || object->entityName != entityName) {
    return Error{std::string(isTask ? "no task " : "no goal ") + "with the identity " + objectID};
  }
  return object;
}

Status PhoneRecords::setTaskDone(const std::string& objectID, bool done) {
  auto task = recordOf(objectID, TaskEntity::kEntityName);
  if (!task) return task.error();
  AttributeValues values = {{"isDone", done}};
  if (done) {
    Instant now = calendar_.now();
    values["actualCompletionDay"] = calendar_.removeTimeStampSafe(now);
    values["actualCompletionDayString"] = calendar_.dayKey(now);
  } else {
    values["actualCompletionDay"] = std::monostate{};
    values["actualCompletionDayString"] = std::monostate{};
  }
  return context_.update(task->objectID, values);
}

Status PhoneRecords::toggleTask(const std::string& objectID) {
  auto task = recordOf(objectID, TaskEntity::kEntityName);
  if (!task) return task.error();
  const bool* done = attribute<bool>(*task, "isDone");
  return setTaskDone(objectID, !(done && *done));
}

Status PhoneRecords::setGoalDone(const std::string& objectID, const std::string& dayKey, bool done) {
  auto goal = recordOf(objectID, GoalEntity::kEntityName);
  if (!goal) return goal.error();
  const ValueSet* current = attribute<ValueSet>(*goal, "doneDaysStrings");
  ValueSet days = current ? *current : ValueSet{};
  if (done) {
    days.elements.insert(dayKey);
  } else {
    days.elements.erase(dayKey);
  }
  return context_.update(goal->objectID, {{"doneDaysStrings", days}});
}

Status PhoneRecords::toggleGoalDay(const std::string& objectID, const std::string& dayKey) {
  auto goal = recordOf(objectID, GoalEntity::kEntityName);
  if (!goal) return goal.error();
  const ValueSet* days = attribute<ValueSet>(*goal, "doneDaysStrings");
  return setGoalDone(objectID, dayKey, !(days && days->elements.count(dayKey)));
}

Status PhoneRecords::removeAll() {
  for (const char* entity : {TaskEntity::kEntityName, GoalEntity::kEntityName}) {
    auto objects = context_.fetch(FetchRequest{entity});
    if (!objects) return objects.error();
    for (const ManagedObject& object : *objects) {
      if (Status removed = context_.remove(object.objectID); !removed) return removed;
    }
  }
  return {};
}

Result<WidgetSharable> PhoneRecords::snapshot(const WidgetSharable::Settings& settings) const {
  WidgetSharable snapshot;
  snapshot.settings = settings;
  auto tasks = context_.fetch(TaskEntity::fetchRequest());
  if (!tasks) return tasks.error();
  for (const ManagedObject& object : inDisplayOrder(*tasks)) {
    const bool* done = attribute<bool>(object, "isDone");
    snapshot.tasks.push_back({textOf(object, "title"), textOf(object, "color"),
                              textOf(object, "completionDayString"), done && *done, object.objectID.uri});
  }
  auto goals = context_.fetch(GoalEntity::fetchRequest());
  if (!goals) return goals.error();
  for (const ManagedObject& object : inDisplayOrder(*goals)) {
    if (attribute<Instant>(object, "archivedAt")) continue;
    WidgetSharable::Goal goal;
    goal.title = textOf(object, "title");
    goal.color = textOf(object, "color");
    goal.objectIDString = object.objectID.uri;
    if (const ValueSet* days = attribute<ValueSet>(object, "doneDaysStrings")) {
      for (const std::string& key : days->elements) goal.doneDays.set(key, true);
    }
    if (const ValueSet* active = attribute<ValueSet>(object, "activeDays")) {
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

Result<bool> PhoneRecords::changeOnce(const std::string& receipt,
                                      const std::function<Status(PhoneRecords&)>& change) {
  return context_.saveTogether(receipt, [&] { return change(*this); });
}

}  // namespace pellory::phoneapp
