#include "watchapp/pending_ticks.h"

#include <algorithm>

#include "daymodel/day_names.h"
#include "daymodel/json_string.h"
#include "wire/json_tree.h"

namespace pellory::watchapp {

bool flip(daymodel::WidgetSharable& snapshot, const PendingTick& tick,
          const calendar::DeviceCalendar& calendar) {
  if (tick.action == wire::Action::toggleTask) {
    auto task = std::find_if(
        snapshot.tasks.begin(), snapshot.tasks.end(),
        [&](const daymodel::WidgetSharable::Task& t) { return t.objectIDString == tick.objectID; });
    if (task == snapshot.tasks.end()) return false;
    task->isDone = !task->isDone;
    return true;
  }
  if (tick.action != wire::Action::toggleGoalDay || !tick.dayKey) return false;
  auto goal = std::find_if(
      snapshot.goals.begin(), snapshot.goals.end(),
      [&](const daymodel::WidgetSharable::Goal& g) { return g.objectIDString == tick.objectID; });
  if (goal == snapshot.goals.end()) return false;
  // A tick is of a day near now (a page shows yesterday, today or tomorrow), kept at most until the phone
  // shows it back; a key that names none of those days flips as its own text.
  constexpr int kDaysATickReaches = 31;
  const std::optional<daymodel::DayNames> day =
      daymodel::nearestDayNamedBy(*tick.dayKey, calendar, calendar.now(), kDaysATickReaches);
  goal->doneDays.flip(day ? *day : daymodel::DayNames(*tick.dayKey, {}));
  return true;
}

std::string encodePendingTicks(const std::vector<PendingTick>& ticks) {
  std::string out = "{\"ticks\":[";
  for (const PendingTick& tick : ticks) {
    if (out.back() != '[') out += ',';
    out += "{\"identity\":";
    daymodel::appendJsonString(out, tick.identity);
    out += ",\"action\":";
    daymodel::appendJsonString(out, wire::text(tick.action));
    out += ",\"objectID\":";
    daymodel::appendJsonString(out, tick.objectID);
    if (tick.dayKey) {
      out += ",\"dayKey\":";
      daymodel::appendJsonString(out, *tick.dayKey);
    }
    out += tick.delivered ? ",\"delivered\":true}" : ",\"delivered\":false}";
  }
  return out + "]}";
}

base::Result<std::vector<PendingTick>> decodePendingTicks(std::string_view json) {
  base::Result<wire::JsonNode> document = wire::parseJsonTree(json);
  if (!document) return document.error();
  using Type = wire::JsonNode::Type;
  const wire::JsonNode* list = document->type == Type::object ? document->find("ticks") : nullptr;
  if (!list || list->type != Type::array) return base::Error{"ticks: expected an array"};
  std::vector<PendingTick> ticks;
  for (std::size_t i = 0; i < list->elements.size(); ++i) {
    const wire::JsonNode& element = list->elements[i];
    const std::string where = "ticks[" + std::to_string(i) + "]";
    const auto text = [&](const char* name) -> const std::string* {
      const wire::JsonNode* member = element.type == Type::object ? element.find(name) : nullptr;
      return member && member->type == Type::string ? &member->text : nullptr;
    };
    const std::string* identity = text("identity");
    const std::string* action = text("action");
    const std::string* objectID = text("objectID");
    const std::string* dayKey = text("dayKey");
    const wire::JsonNode* delivered = element.type == Type::object ? element.find("delivered") : nullptr;
    if (!identity || !objectID || !delivered || delivered->type != Type::boolean)
      return base::Error{where + ": expected identity, objectID and delivered"};
    const std::string_view named = action ? std::string_view(*action) : std::string_view();
    PendingTick tick{*identity, wire::Action::toggleTask, *objectID, std::nullopt, delivered->boolean};
    if (named == wire::text(wire::Action::toggleGoalDay) && dayKey) {
      tick.action = wire::Action::toggleGoalDay;
      tick.dayKey = *dayKey;
    } else if (named != wire::text(wire::Action::toggleTask)) {
      return base::Error{where + ": expected a toggleTask, or a toggleGoalDay with its dayKey"};
    }
    ticks.push_back(std::move(tick));
  }
  return ticks;
}

std::string describe(const PendingTick& tick) {
  return std::string(wire::text(tick.action)) + " " + tick.objectID + (tick.dayKey ? " " + *tick.dayKey : "");
}

}  // namespace pellory::watchapp
