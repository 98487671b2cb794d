#include "watchwidget/watch_snapshot_loader.h"

#include "daymodel/build_settings.h"
#include "daymodel/stored_snapshot.h"

namespace pellory::watchwidget {

WidgetSharable loadWatchWidgetSharable(const Device& device, const SuiteOpener& openSuite) {
  const Result<std::unique_ptr<KeyValueSuite>> suite = openSuite(device, build::kAppGroupID);
  if (!suite) return WidgetSharable::empty();
  return loadStoredWidgetSharable(**suite);
}

WidgetSharable loadWatchWidgetSharable() {
  const WatchWidgetProcess& process = watchWidgetProcess();
  return loadWatchWidgetSharable(process.device, process.openSuite);
}

}  // namespace pellory::watchwidget
