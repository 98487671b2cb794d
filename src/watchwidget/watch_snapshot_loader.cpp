#include "watchwidget/watch_snapshot_loader.h"

#include "daymodel/build_settings.h"
#include "daymodel/latest_snapshot_read.h"
#include "daymodel/stored_snapshot.h"

namespace pellory::watchwidget {

namespace {

// The outcome of this process's latest load: the extension process's own, as its sample snapshot is.
LatestSnapshotRead& latestRead() {
  static LatestSnapshotRead read;
  return read;
}

}  // namespace

Result<WidgetSharable> readWatchWidgetSharable(const Device& device,
                                               const widgetkit::SuiteOpener& openSuite) {
  // The extension only reads: a suite the watch app never wrote is not created here.
  const Result<std::unique_ptr<KeyValueSuite>> suite =
      openSuite(device, build::kAppGroupID, SuiteOpening::ExistingOnly);
  if (!suite) return suite.error();
  if (*suite == nullptr) return WidgetSharable::empty();
  return readStoredWidgetSharable(**suite);
}

WidgetSharable loadWatchWidgetSharable(const Device& device, const widgetkit::SuiteOpener& openSuite) {
  Result<WidgetSharable> read = readWatchWidgetSharable(device, openSuite);
  return read ? std::move(read).value() : WidgetSharable::empty();
}

WidgetSharable loadWatchWidgetSharable() {
  const widgetkit::ExtensionEnvironment& process = watchWidgetProcess().environment();
  return latestRead().keep(readWatchWidgetSharable(process.device, process.openSuite));
}

Status lastWatchSnapshotRead() {
  return latestRead().status();
}

}  // namespace pellory::watchwidget
