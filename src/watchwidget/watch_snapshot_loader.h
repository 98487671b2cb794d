#pragma once

#include "daymodel/snapshot_json.h"
#include "daymodel/widget_sharable.h"
#include "platform/calendar/device_calendar.h"
#include "platform/storage/device.h"
#include "watchwidget/watch_widget_process.h"

namespace pellory::watchwidget {

// The days a complication can show of a snapshot read at `now`: today, and tomorrow for a render that
// comes just after midnight.
daymodel::KeptDays complicationDays(calendar::Instant now, const calendar::DeviceCalendar& calendar);

// The snapshot the watch app caches in the app group of `device`, as the complications need it: decoded
// from the bytes stored under "widgetSharableData" as they stream out of the suite, holding only what the
// lists of the kept days are made of (daymodel::decodeWidgetSharable with KeptDays), so that a request's
// memory follows what it draws rather than the user's history; the empty snapshot when nothing was ever
// stored; an error when the suite cannot be opened or read, or what is stored is text rather than bytes
// or does not decode. Never writes, never logs. Safe from any thread.
base::Result<daymodel::WidgetSharable> readWatchWidgetSharable(const storage::Device& device,
                                                               const widgetkit::SuiteOpener& openSuite,
                                                               const daymodel::KeptDays& days);

// As readWatchWidgetSharable, with the empty snapshot in place of an error.
daymodel::WidgetSharable loadWatchWidgetSharable(const storage::Device& device,
                                                 const widgetkit::SuiteOpener& openSuite,
                                                 const daymodel::KeptDays& days);

// The same for the watch this process runs on, with the complication days of a request at `now`; the
// outcome is kept for lastWatchSnapshotRead.
daymodel::WidgetSharable loadWatchWidgetSharable(calendar::Instant now);

// Whether this process's latest loadWatchWidgetSharable() read what is stored: a host tells a
// complication shown empty because nothing is stored from one shown empty because the cache could not
// be read. Success before the first load.
base::Status lastWatchSnapshotRead();

}  // namespace pellory::watchwidget
