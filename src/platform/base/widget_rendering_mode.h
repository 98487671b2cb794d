#pragma once

#include <optional>
#include <string_view>

namespace pellory::base {

// How the system draws a widget: in its own colours, tinted with one accent, or desaturated over the
// wallpaper (the lock screen).
enum class WidgetRenderingMode : unsigned char { fullColor, accented, vibrant };

// "fullColor", "accented" or "vibrant".
std::string_view widgetRenderingModeName(WidgetRenderingMode mode);
// The mode of that name; nothing for any other text.
std::optional<WidgetRenderingMode> widgetRenderingModeNamed(std::string_view name);

}  // namespace pellory::base
