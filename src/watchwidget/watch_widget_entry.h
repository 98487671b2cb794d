#pragma once

#include "daymodel/widget_sharable.h"
#include "platform/calendar/instant.h"

namespace pellory::watchwidget {

// One complication timeline entry: the instant it is for and the snapshot the views draw.
struct WatchWidgetEntry {
  Instant date;
  WidgetSharable sharable;
  bool operator==(const WatchWidgetEntry&) const = default;
};

}  // namespace pellory::watchwidget
