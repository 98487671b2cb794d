#include "platform/base/widget_rendering_mode.h"

#include <array>
#include <utility>

namespace pellory {
namespace {

constexpr std::array<std::pair<WidgetRenderingMode, std::string_view>, 3> kModes = {{
    {WidgetRenderingMode::fullColor, "fullColor"},
    {WidgetRenderingMode::accented, "accented"},
    {WidgetRenderingMode::vibrant, "vibrant"},
}};

}  // namespace

std::string_view widgetRenderingModeName(WidgetRenderingMode mode) {
  for (const auto& [each, name] : kModes) {
    if (each == mode) return name;
  }
  return kModes.front().second;
}

std::optional<WidgetRenderingMode> widgetRenderingModeNamed(std::string_view name) {
  for (const auto& [mode, each] : kModes) {
    if (each == name) return mode;
  }
  return std::nullopt;
}

}  // namespace pellory
