#pragma once

#include "phonewidget/widget_day.h"
#include "platform/ui/view.h"

namespace pellory::phonewidget {

// The plain home-screen widget: today's items as coloured tiles with a done-indicator each, one tile
// (small), a row of three (medium) or three rows of three (large).
struct InteractiveWidgetView {
  SharedWidgetSharable sharable;

  ui::View body(const ui::Environment& environment) const;
};

}  // namespace pellory::phonewidget
