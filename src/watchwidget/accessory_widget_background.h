#pragma once

#include "platform/ui/view.h"

namespace pellory::watchwidget {

// The face's standard backdrop for a round complication (the circular and corner families): a faint
// veil filling the circle of the space offered.
ui::View accessoryWidgetBackground();

}  // namespace pellory::watchwidget
