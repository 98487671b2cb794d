#include "platform/base/widget_rendering_mode.h"

#include "platform/base/enum_names.h"

namespace pellory::base {
namespace {

constexpr EnumNames<WidgetRenderingMode, 3> kModeNames({{
    {WidgetRenderingMode::fullColor, "fullColor"},
    {WidgetRenderingMode::accented, "accented"},
    {WidgetRenderingMode::vibrant, "vibrant"},
}});

}  // namespace

std::string_view widgetRenderingModeName(WidgetRenderingMode mode) {
  return kModeNames.name(mode);
}

std::optional<WidgetRenderingMode> widgetRenderingModeNamed(std::string_view name) {
  return kModeNames.named(name);
}

}  // namespace pellory::base
