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

base::Result<daymodel::WidgetSharable> readWatchWidgetSharable(const storage::Device& device,
                                                               const widgetkit::SuiteOpener& openSuite) {
  // The extension only reads: a suite the watch app never wrote is not created here.
  const base::Result<std::unique_ptr<storage::KeyValueSuite>> suite =
      openSuite(device, daymodel::build::kAppGroupID, storage::SuiteOpening::ExistingOnly);
  if (!suite) return suite.error();
  if (*suite == nullptr) return daymodel::WidgetSharable::empty();
  return daymodel::readStoredWidgetSharable(**suite);
}

daymodel::WidgetSharable loadWatchWidgetSharable(const storage::Device& device,
                                                 const widgetkit::SuiteOpener& openSuite) {
  base::Result<daymodel::WidgetSharable> read = readWatchWidgetSharable(device, openSuite);
  return read ? std::move(read).value() : daymodel::WidgetSharable::empty();
}

daymodel::WidgetSharable loadWatchWidgetSharable() {
  const widgetkit::ExtensionEnvironment& process = watchWidgetProcess().environment();
  return latestRead().keep(readWatchWidgetSharable(process.device, process.openSuite));
}

base::Status lastWatchSnapshotRead() {
  return latestRead().status();
}

}  // namespace pellory::watchwidget
