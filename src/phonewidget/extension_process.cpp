#include "phonewidget/extension_process.h"

#include "daymodel/build_settings.h"

namespace pellory::phonewidget {

widgetkit::ExtensionProcess& extensionProcess() {
  static widgetkit::ExtensionProcess process(base::DeviceKind::Phone,
                                             daymodel::build::kPhoneWidgetExtensionBundleID);
  return process;
}

}  // namespace pellory::phonewidget
