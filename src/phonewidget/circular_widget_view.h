#pragma once

#include "phonewidget/widget_day.h"
#include "platform/ui/view.h"

namespace pellory::phonewidget {

// The lock screen's circular gauge of today's progress: a ring open at the top, a checkmark in the
// gap and the count "done / total" ("-" on a day without items). Read-only.
struct CircularWidgetView {
  SharedWidgetSharable sharable;

  ui::View body(const ui::Environment& environment) const;
};

// Where the gauge's progress arc ends: 0.1 + 0.8 × done ÷ total, or 0.9 when total is 0.
double gaugeProgressEnd(int done, int total);

}  // namespace pellory::phonewidget
