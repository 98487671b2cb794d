#include "watchwidget/watch_widget_process.h"

#include "daymodel/build_settings.h"

namespace pellory::watchwidget {

widgetkit::ExtensionProcess& watchWidgetProcess() {
  static widgetkit::ExtensionProcess process(base::DeviceKind::Watch,
                                             daymodel::build::kWatchWidgetExtensionBundleID);
  return process;
}

}  // namespace pellory::watchwidget
