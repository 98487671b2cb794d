#pragma once

#include "daymodel/widget_sharable.h"
#include "platform/storage/device.h"
#include "watchwidget/watch_widget_process.h"

namespace pellory::watchwidget {

// The snapshot the watch app caches in the app group of `device`: the decoded value stored under
// "widgetSharableData", or the empty snapshot when the suite cannot be opened, nothing (or a text
// rather than bytes) is stored there, or the bytes do not decode. Never writes, never logs.
// Safe from any thread.
WidgetSharable loadWatchWidgetSharable(const Device& device, const widgetkit::SuiteOpener& openSuite);

// The same for the watch this process runs on.
WidgetSharable loadWatchWidgetSharable();

}  // namespace pellory::watchwidget
