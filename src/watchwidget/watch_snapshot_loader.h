#pragma once

#include "daymodel/widget_sharable.h"
#include "platform/storage/device.h"
#include "watchwidget/watch_widget_process.h"

namespace pellory::watchwidget {

// The snapshot the watch app caches in the app group of `device`: the decoded value stored under
// "widgetSharableData"; the empty snapshot when nothing was ever stored; an error when the suite cannot
// be opened or read, or what is stored is text rather than bytes or does not decode. Never writes,
// never logs. Safe from any thread.
base::Result<daymodel::WidgetSharable> readWatchWidgetSharable(const storage::Device& device,
                                                               const widgetkit::SuiteOpener& openSuite);

// As readWatchWidgetSharable, with the empty snapshot in place of an error.
daymodel::WidgetSharable loadWatchWidgetSharable(const storage::Device& device,
                                                 const widgetkit::SuiteOpener& openSuite);

// The same for the watch this process runs on; the outcome is kept for lastWatchSnapshotRead.
daymodel::WidgetSharable loadWatchWidgetSharable();

// Whether this process's latest loadWatchWidgetSharable() read what is stored: a host tells a
// complication shown empty because nothing is stored from one shown empty because the cache could not
// be read. Success before the first load.
base::Status lastWatchSnapshotRead();

}  // namespace pellory::watchwidget
