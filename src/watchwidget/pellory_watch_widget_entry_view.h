#pragma once

#include "platform/ui/view.h"
#include "watchwidget/watch_widget_entry.h"

namespace pellory::watchwidget {

// Picks the complication view for the family being rendered (read from the environment): the gauge
// for the circular and corner families, the list for the rectangular one, the line for the inline one,
// and nothing for any other family.
struct PelloryWatchWidgetEntryView {
  SharedWatchWidgetEntry entry;

  ui::View body(const ui::Environment& environment) const;
};

}  // namespace pellory::watchwidget
