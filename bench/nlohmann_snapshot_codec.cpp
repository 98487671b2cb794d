#include "nlohmann_snapshot_codec.h"

#include <nlohmann/json.hpp>
#include <stdexcept>

namespace pellory::bench {
namespace {

using nlohmann::json;

const json& member(const json& object, const char* key) {
  if (!object.is_object()) throw std::runtime_error("expected object");
  const auto it = object.find(key);
  if (it == object.end()) throw std::runtime_error(std::string("missing key \"") + key + "\"");
  return *it;
}

std::string text(const json& object, const char* key) {
  const json& value = member(object, key);
  if (!value.is_string()) throw std::runtime_error(std::string(key) + ": expected string");
  return value.get<std::string>();
}

bool boolean(const json& value, const char* what) {
  if (!value.is_boolean()) throw std::runtime_error(std::string(what) + ": expected boolean");
  return value.get<bool>();
}

daymodel::WidgetSharable::Task taskFrom(const json& object) {
  return {text(object, "title"), text(object, "color"), text(object, "completionDayString"),
          boolean(member(object, "isDone"), "isDone"), text(object, "objectIDString")};
}

daymodel::WidgetSharable::Goal goalFrom(const json& object) {
  daymodel::WidgetSharable::Goal goal;
  goal.title = text(object, "title");
  goal.color = text(object, "color");
  const json& doneDays = member(object, "doneDays");
  if (!doneDays.is_object()) throw std::runtime_error("doneDays: expected object");
  daymodel::DoneDays::Builder builder;
  for (const auto& [key, value] : doneDays.items()) builder.add(key, boolean(value, "doneDays"));
  goal.doneDays = std::move(builder).build();
  goal.objectIDString = text(object, "objectIDString");
  if (const auto it = object.find("activeDays"); it != object.end() && !it->is_null()) {
    if (!it->is_array()) throw std::runtime_error("activeDays: expected array");
    goal.activeDays.emplace();
    for (const json& weekday : *it) {
      if (!weekday.is_number_integer()) throw std::runtime_error("activeDays: expected integer");
      goal.activeDays->insert(weekday.get<std::int64_t>());
    }
  }
  return goal;
}

json taskJson(const daymodel::WidgetSharable::Task& task) {
  return {{"title", task.title},
          {"color", task.color},
          {"completionDayString", task.completionDayString},
          {"isDone", task.isDone},
          {"objectIDString", task.objectIDString}};
}

json goalJson(const daymodel::WidgetSharable::Goal& goal) {
  json doneDays = json::object();
  goal.doneDays.forEach([&](std::string_view key, bool done) { doneDays[std::string(key)] = done; });
  json object = {{"title", goal.title},
                 {"color", goal.color},
                 {"doneDays", std::move(doneDays)},
                 {"objectIDString", goal.objectIDString}};
  if (goal.activeDays) object["activeDays"] = *goal.activeDays;
  return object;
}

}  // namespace

base::Result<daymodel::WidgetSharable> decodeWithNlohmann(std::string_view text) {
  const json document = json::parse(text, nullptr, false);
  if (document.is_discarded()) return base::Error{"invalid JSON"};
  try {
    daymodel::WidgetSharable snapshot;
    const json& tasks = member(document, "tasks");
    const json& goals = member(document, "goals");
    if (!tasks.is_array() || !goals.is_array()) throw std::runtime_error("expected array");
    for (const json& task : tasks) snapshot.tasks.push_back(taskFrom(task));
    for (const json& goal : goals) snapshot.goals.push_back(goalFrom(goal));
    snapshot.needUpdateCoredata = boolean(member(document, "needUpdateCoredata"), "needUpdateCoredata");
    if (const auto it = document.find("settings"); it != document.end() && !it->is_null()) {
      snapshot.settings = {boolean(member(*it, "completedToBottom"), "completedToBottom"),
                           boolean(member(*it, "hideCompleted"), "hideCompleted")};
    }
    return snapshot;
  } catch (const std::exception& failure) {
    return base::Error{failure.what()};
  }
}

std::string encodeWithNlohmann(const daymodel::WidgetSharable& snapshot) {
  json tasks = json::array();
  for (const auto& task : snapshot.tasks) tasks.push_back(taskJson(task));
  json goals = json::array();
  for (const auto& goal : snapshot.goals) goals.push_back(goalJson(goal));
  const json document = {{"tasks", std::move(tasks)},
                         {"goals", std::move(goals)},
                         {"needUpdateCoredata", snapshot.needUpdateCoredata},
                         {"settings",
                          {{"completedToBottom", snapshot.settings.completedToBottom},
                           {"hideCompleted", snapshot.settings.hideCompleted}}}};
  return document.dump();
}

}  // namespace pellory::bench
