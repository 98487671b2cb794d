#pragma once

#include "platform/ui/view.h"
#include "watchwidget/watch_widget_entry.h"

namespace pellory::watchwidget {

// One line in the face's own font: today's "done / total", or "Pellory" when nothing is scheduled.
struct WatchInlineWidgetView {
  SharedWidgetSharable sharable;

  ui::View body(const ui::Environment& environment) const;
};

}  // namespace pellory::watchwidget
