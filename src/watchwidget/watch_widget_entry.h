#pragma once

#include <memory>

#include "daymodel/widget_sharable.h"
#include "platform/calendar/instant.h"

namespace pellory::watchwidget {

// One complication timeline entry: the instant it is for and the snapshot the views draw.
struct WatchWidgetEntry {
  calendar::Instant date;
  daymodel::WidgetSharable sharable;
};

// The entry one render's views share, and its snapshot. Copying a view copies the pointer, never the
// snapshot, which for a heavy user holds hundreds of thousands of day entries.
using SharedWatchWidgetEntry = std::shared_ptr<const WatchWidgetEntry>;
using SharedWidgetSharable = std::shared_ptr<const daymodel::WidgetSharable>;

}  // namespace pellory::watchwidget
