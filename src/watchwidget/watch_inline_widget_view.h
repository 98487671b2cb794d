#pragma once

#include "daymodel/widget_sharable.h"
#include "platform/ui/view.h"

namespace pellory::watchwidget {

// One line in the face's own font: today's "done / total", or "Pellory" when nothing is scheduled.
struct WatchInlineWidgetView {
  WidgetSharable sharable;

  ui::View body(const ui::Environment& environment) const;
};

}  // namespace pellory::watchwidget
