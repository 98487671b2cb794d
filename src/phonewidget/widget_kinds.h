#pragma once

#include <string>

#include "platform/widgetkit/widget_configuration.h"

namespace pellory::phonewidget {

inline constexpr const char* kHomeScreenWidgetKind = "PelloryWidget";
inline constexpr const char* kHomeScreenWidgetMultilineKind = "PelloryWidget-multiline";

// The phone widgets as the extension declares them, multiline first: kind, name and description keys,
// families in order, and content margins turned off from platform version 17.0.
// platformVersion: "17.0", "16.4", …; a text that is not a version counts as older than 17.
widgetkit::WidgetBundleDescription phoneWidgetBundle(const std::string& platformVersion);

}  // namespace pellory::phonewidget
