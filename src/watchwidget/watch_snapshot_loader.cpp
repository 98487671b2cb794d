#include "watchwidget/watch_snapshot_loader.h"

#include "daymodel/build_settings.h"
#include "daymodel/snapshot_json.h"

namespace pellory::watchwidget {

WidgetSharable loadWatchWidgetSharable(const Device& device, const SuiteOpener& openSuite) {
  const Result<std::unique_ptr<KeyValueSuite>> suite = openSuite(device, build::kAppGroupID);
  if (!suite || *suite == nullptr) return WidgetSharable::empty();
  std::optional<std::string> bytes = readData(**suite, kWidgetSharableDataKey);
  if (!bytes) return WidgetSharable::empty();
  // The bytes are decoded where they lie: a heavy user's cache is not held twice.
  Result<WidgetSharable> decoded = decodeWidgetSharableInPlace(std::move(*bytes));
  if (!decoded) return WidgetSharable::empty();
  return std::move(decoded).value();
}

WidgetSharable loadWatchWidgetSharable() {
  const WatchWidgetProcess& process = watchWidgetProcess();
  return loadWatchWidgetSharable(process.device, process.openSuite);
}

}  // namespace pellory::watchwidget
