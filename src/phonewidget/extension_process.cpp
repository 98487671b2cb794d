#include "phonewidget/extension_process.h"

#include "daymodel/build_settings.h"

namespace pellory::phonewidget {

widgetkit::ExtensionProcess& extensionProcess() {
  static widgetkit::ExtensionProcess process(DeviceKind::Phone, build::kPhoneWidgetExtensionBundleID);
  return process;
}

}  // namespace pellory::phonewidget
