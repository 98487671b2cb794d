#pragma once

#include <string_view>

#include "daymodel/widget_sharable.h"
#include "watchwidget/watch_widget_process.h"

namespace pellory::watchwidget {

// The complication gallery's sample day: no tasks and two goals on every weekday, "Limit Caffeine" open
// and "Stretch" done on the given day, titles from the string table, two distinct fixed identifiers.
daymodel::WidgetSharable makeWatchSampleWidgetSharable(std::string_view todayKey,
                                                       const widgetkit::StringLookup& localizedString);

// The process's sample, made on first use for that day from the process's environment and then kept
// unchanged. Safe from any thread; made exactly once.
const daymodel::WidgetSharable& watchSampleWidgetSharable();

}  // namespace pellory::watchwidget
