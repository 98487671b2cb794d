#pragma once

#include <string_view>

#include "daymodel/widget_sharable.h"
#include "phonewidget/extension_process.h"

namespace pellory::phonewidget {

// The gallery's sample day: no tasks and ten goals, six of them done on the given day, titles from the
// string table, identifiers from a fixed set of three that repeat.
daymodel::WidgetSharable makeSampleWidgetSharable(std::string_view todayKey,
                                                  const widgetkit::StringLookup& localizedString);

// The process's sample, made on first use for that day from the process's environment and then kept
// unchanged. Safe from any thread; made exactly once.
const daymodel::WidgetSharable& sampleWidgetSharable();

}  // namespace pellory::phonewidget
