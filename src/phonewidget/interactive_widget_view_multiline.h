#pragma once

#include "phonewidget/widget_day.h"
#include "platform/ui/view.h"

namespace pellory::phonewidget {

// The multiline home-screen widget: today's items as coloured rows in one column (small, three
// rows) or two columns (medium: three and three; large: six and six).
struct InteractiveWidgetViewMultiline {
  SharedWidgetSharable sharable;

  // One row: the item's title and its done-indicator on a tinted card; the whole row toggles the
  // item from platform version 17.0 on.
  struct SingleGoalView {
    daymodel::WidgetSharable::CombinedGoal goal;

    ui::View body(const ui::Environment& environment) const;
  };

  ui::View body(const ui::Environment& environment) const;
};

}  // namespace pellory::phonewidget
