#include "watchwidget/watch_snapshot_loader.h"

#include "daymodel/build_settings.h"
#include "daymodel/latest_snapshot_read.h"
#include "daymodel/stored_snapshot.h"

namespace pellory::watchwidget {

namespace {

// The outcome of this process's latest load: the extension process's own, as its sample snapshot is.
daymodel::LatestSnapshotRead& latestRead() {
  static daymodel::LatestSnapshotRead read;
  return read;
}

}  // namespace

daymodel::KeptDays complicationDays(calendar::Instant now, const calendar::DeviceCalendar& calendar) {
  daymodel::KeptDays days;
  for (const calendar::Instant day : {now, calendar.addingDays(now, 1)}) {
    days.days.emplace_back(calendar, day);
    days.weekdays.push_back(calendar.weekdayNumber(day));
  }
  return days;
}

base::Result<daymodel::WidgetSharable> readWatchWidgetSharable(const storage::Device& device,
                                                               const widgetkit::SuiteOpener& openSuite,
                                                               const daymodel::KeptDays& days) {
  // The extension only reads: a suite the watch app never wrote is not created here.
  const base::Result<std::unique_ptr<storage::KeyValueSuite>> suite =
      openSuite(device, daymodel::build::kAppGroupID, storage::SuiteOpening::ExistingOnly);
  if (!suite) return suite.error();
  if (*suite == nullptr) return daymodel::WidgetSharable::empty();
  return daymodel::readStoredWidgetSharable(**suite, days);
}

daymodel::WidgetSharable loadWatchWidgetSharable(const storage::Device& device,
                                                 const widgetkit::SuiteOpener& openSuite,
                                                 const daymodel::KeptDays& days) {
  base::Result<daymodel::WidgetSharable> read = readWatchWidgetSharable(device, openSuite, days);
  return read ? std::move(read).value() : daymodel::WidgetSharable::empty();
}

daymodel::WidgetSharable loadWatchWidgetSharable(calendar::Instant now) {
  const widgetkit::ExtensionEnvironment& process = watchWidgetProcess().environment();
  return latestRead().keep(
      readWatchWidgetSharable(process.device, process.openSuite, complicationDays(now, process.calendar)));
}

base::Status lastWatchSnapshotRead() {
  return latestRead().status();
}

}  // namespace pellory::watchwidget
