#pragma once

#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "daymodel/widget_sharable.h"
#include "platform/calendar/instant.h"
#include "platform/widgetkit/timeline.h"

namespace pellory::cli {

// A timeline entry as the request commands print it: its date and the snapshot it carries.
struct DatedSnapshot {
  calendar::Instant date;
  const daymodel::WidgetSharable* snapshot;
};

// {"entries": [{"date": "<ISO 8601>", "<snapshotKey>": {…}}], "policy": "atEnd"|…}, the snapshot under the
// name of the entry's own field; without "policy" when there is none (a placeholder or a snapshot).
// Written to `out` as it is made: the encoded snapshots are never held whole.
void writeTimelineJson(std::ostream& out, const std::vector<DatedSnapshot>& entries,
                       std::string_view snapshotKey,
                       const std::optional<widgetkit::TimelineReloadPolicy>& policy);

}  // namespace pellory::cli
