#include "cli/timeline_json.h"

#include "daymodel/json_string.h"
#include "daymodel/snapshot_json.h"
#include "platform/calendar/instant_text.h"

namespace pellory::cli {

void writeTimelineJson(std::ostream& out, const std::vector<DatedSnapshot>& entries,
                       std::string_view snapshotKey,
                       const std::optional<widgetkit::TimelineReloadPolicy>& policy) {
  out << "{\"entries\":[";
  for (std::size_t i = 0; i < entries.size(); ++i) {
    std::string head = i > 0 ? ",{\"date\":" : "{\"date\":";
    daymodel::appendJsonString(head, calendar::formatInstant(entries[i].date));
    head += ',';
    daymodel::appendJsonString(head, snapshotKey);
    head += ':';
    out << head;
    daymodel::writeWidgetSharable(*entries[i].snapshot, out);
    out << '}';
  }
  out << ']';
  if (policy) {
    std::string tail = ",\"policy\":";
    daymodel::appendJsonString(tail, widgetkit::describeReloadPolicy(*policy));
    out << tail;
  }
  out << '}';
}

}  // namespace pellory::cli
