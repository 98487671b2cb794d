#pragma once

#include "daymodel/widget_sharable.h"
#include "platform/ui/view.h"

namespace pellory::phonewidget {

// The plain home-screen widget: today's items as coloured tiles with a done-indicator each, one tile
// (small), a row of three (medium) or three rows of three (large).
struct InteractiveWidgetView {
  WidgetSharable sharable;

  ui::View body(const ui::Environment& environment) const;
};

}  // namespace pellory::phonewidget
