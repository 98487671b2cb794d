#pragma once

#include "platform/widgetkit/extension_process.h"

namespace pellory::phonewidget {

// The phone widget extension's process. Unless its host configures another environment: the phone
// under the default data folder, with the extension's bundle identifier and the defaults of
// widgetkit::ExtensionEnvironment.
widgetkit::ExtensionProcess& extensionProcess();

}  // namespace pellory::phonewidget
