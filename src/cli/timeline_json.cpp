#include "cli/timeline_json.h"

#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include "cli/instant_text.h"
#include "daymodel/snapshot_json.h"

namespace pellory::cli {

std::string timelineJson(const std::vector<DatedSnapshot>& entries, std::string_view snapshotKey,
                         const std::optional<widgetkit::TimelineReloadPolicy>& policy) {
  rapidjson::StringBuffer buffer;
  rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
  writer.StartObject();
  writer.Key("entries");
  writer.StartArray();
  for (const DatedSnapshot& entry : entries) {
    writer.StartObject();
    writer.Key("date");
    writer.String(formatInstant(entry.date).c_str());
    writer.Key(snapshotKey.data(), static_cast<rapidjson::SizeType>(snapshotKey.size()));
    const std::string snapshot = daymodel::encodeWidgetSharable(*entry.snapshot);
    writer.RawValue(snapshot.data(), snapshot.size(), rapidjson::kObjectType);
    writer.EndObject();
  }
  writer.EndArray();
  if (policy) {
    writer.Key("policy");
    writer.String(widgetkit::describeReloadPolicy(*policy).c_str());
  }
  writer.EndObject();
  return std::string(buffer.GetString(), buffer.GetSize());
}

}  // namespace pellory::cli
