#include "platform/base/widget_family.h"

#include <utility>

namespace pellory {
namespace {

constexpr std::array<std::pair<WidgetFamily, std::string_view>, 8> kFamilyNames = {{
    {WidgetFamily::systemSmall, "systemSmall"},
    {WidgetFamily::systemMedium, "systemMedium"},
    {WidgetFamily::systemLarge, "systemLarge"},
    {WidgetFamily::systemExtraLarge, "systemExtraLarge"},
    {WidgetFamily::accessoryCircular, "accessoryCircular"},
    {WidgetFamily::accessoryRectangular, "accessoryRectangular"},
    {WidgetFamily::accessoryInline, "accessoryInline"},
    {WidgetFamily::accessoryCorner, "accessoryCorner"},
}};

}  // namespace

std::string_view widgetFamilyName(WidgetFamily family) {
  for (const auto& [each, name] : kFamilyNames) {
    if (each == family) return name;
  }
  return kFamilyNames.front().second;
}

std::optional<WidgetFamily> widgetFamilyNamed(std::string_view name) {
  for (const auto& [family, each] : kFamilyNames) {
    if (each == name) return family;
  }
  return std::nullopt;
}

bool isAccessoryFamily(WidgetFamily family) {
  return family == WidgetFamily::accessoryCircular || family == WidgetFamily::accessoryRectangular ||
         family == WidgetFamily::accessoryInline || family == WidgetFamily::accessoryCorner;
}

}  // namespace pellory
