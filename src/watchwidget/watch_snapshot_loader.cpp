#include "watchwidget/watch_snapshot_loader.h"

#include "daymodel/build_settings.h"
#include "daymodel/stored_snapshot.h"

namespace pellory::watchwidget {

WidgetSharable loadWatchWidgetSharable(const Device& device, const widgetkit::SuiteOpener& openSuite) {
  // The extension only reads: a suite the watch app never wrote is not created here.
  const Result<std::unique_ptr<KeyValueSuite>> suite =
      openSuite(device, build::kAppGroupID, SuiteOpening::ExistingOnly);
  if (!suite || *suite == nullptr) return WidgetSharable::empty();
  return loadStoredWidgetSharable(**suite);
}

WidgetSharable loadWatchWidgetSharable() {
  const widgetkit::ExtensionEnvironment& process = watchWidgetProcess().environment();
  return loadWatchWidgetSharable(process.device, process.openSuite);
}

}  // namespace pellory::watchwidget
