#pragma once

#include "daymodel/day_list.h"
#include "platform/ui/view.h"

namespace pellory::watchwidget {

// Today's progress as the complications write it: the localized "%lld / %lld" filled with done and
// total ("2 / 5" in English), unstyled.
ui::View watchCountText(const daymodel::DayProgress& progress);

}  // namespace pellory::watchwidget
