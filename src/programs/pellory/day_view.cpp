#include "programs/pellory/day_view.h"

#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include "daymodel/day_list.h"
#include "daymodel/snapshot_json.h"

namespace pellory::cli {
namespace {

using JsonWriter = rapidjson::Writer<rapidjson::StringBuffer>;

void writeItems(JsonWriter& writer, const char* key, const daymodel::DayItems& items) {
  writer.Key(key);
  writer.StartArray();
  for (const daymodel::WidgetSharable::CombinedGoal& item : items) {
    const std::string json = daymodel::encodeCombinedGoal(item);
    writer.RawValue(json.data(), json.size(), rapidjson::kObjectType);
  }
  writer.EndArray();
}

}  // namespace

std::string dayViewJson(const daymodel::WidgetSharable& snapshot, const calendar::DeviceCalendar& calendar) {
  const calendar::Instant day = calendar.now();
  const daymodel::DayItems items = daymodel::dayItems(day, snapshot.tasks, snapshot.goals, calendar);
  const daymodel::DayItems display = daymodel::arrangedForDisplay(items, day, snapshot.settings, calendar);
  const daymodel::DayProgress progress = daymodel::todayProgress(snapshot, calendar);
  const std::string dayKey = calendar.dayKey(day);

  rapidjson::StringBuffer buffer;
  JsonWriter writer(buffer);
  writer.StartObject();
  writer.Key("dayKey");
  writer.String(dayKey.data(), static_cast<rapidjson::SizeType>(dayKey.size()));
  writer.Key("weekday");
  writer.Int(calendar.weekdayNumber(day));
  writeItems(writer, "items", items);
  writeItems(writer, "display", display);
  writer.Key("done");
  writer.Int(progress.done);
  writer.Key("total");
  writer.Int(progress.total);
  writer.EndObject();
  return std::string(buffer.GetString(), buffer.GetSize());
}

}  // namespace pellory::cli
