#include "watchwidget/watch_snapshot_loader.h"

#include "daymodel/build_settings.h"
#include "daymodel/snapshot_json.h"

namespace pellory::watchwidget {

WidgetSharable loadWatchWidgetSharable(const Device& device, const SuiteOpener& openSuite) {
  const Result<std::unique_ptr<KeyValueSuite>> suite = openSuite(device, build::kAppGroupID);
  if (!suite) return WidgetSharable::empty();
  const std::optional<std::string> bytes = readData(**suite, kWidgetSharableDataKey);
  if (!bytes) return WidgetSharable::empty();
  return decodeWidgetSharableOrEmpty(*bytes);
}

WidgetSharable loadWatchWidgetSharable() {
  const WatchWidgetProcess& process = watchWidgetProcess();
  return loadWatchWidgetSharable(process.device, process.openSuite);
}

}  // namespace pellory::watchwidget
