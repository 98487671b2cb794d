#pragma once

#include "phonewidget/widget_day.h"
#include "platform/ui/view.h"

namespace pellory::phonewidget {

// The lock screen's rectangular list: the first three items of today's display list in white, the
// completed ones struck through with a "✓". Read-only.
struct RectangleidgetView {
  SharedWidgetSharable sharable;

  ui::View body(const ui::Environment& environment) const;
};

}  // namespace pellory::phonewidget
