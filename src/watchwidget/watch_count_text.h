#pragma once

#include "daymodel/day_list.h"
#include "platform/ui/view.h"

namespace pellory::watchwidget {

// Today's progress as the complications write it: the localized "%lld / %lld" filled with done and
// total ("2 / 5" in English), unstyled.
ui::View watchCountText(const daymodel::DayProgress& progress);

// Today's progress as a screen reader says it: "2 out of 5 completed today", or "There are no active
// goals today" for a day without items (keys of the string table).
ui::LocalizedString spokenProgress(const daymodel::DayProgress& progress);

}  // namespace pellory::watchwidget
