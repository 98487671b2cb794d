#pragma once

#include "platform/widgetkit/extension_process.h"

namespace pellory::watchwidget {

// The complication extension's process. Unless its host configures another environment: the watch
// under the default data folder, with the extension's bundle identifier and the defaults of
// widgetkit::ExtensionEnvironment. The extension only reads its app group.
widgetkit::ExtensionProcess& watchWidgetProcess();

}  // namespace pellory::watchwidget
