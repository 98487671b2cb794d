#include "platform/base/widget_family.h"

#include "platform/base/enum_names.h"

namespace pellory::base {
namespace {

constexpr EnumNames<WidgetFamily, 8> kFamilyNames({{
    {WidgetFamily::systemSmall, "systemSmall"},
    {WidgetFamily::systemMedium, "systemMedium"},
    {WidgetFamily::systemLarge, "systemLarge"},
    {WidgetFamily::systemExtraLarge, "systemExtraLarge"},
    {WidgetFamily::accessoryCircular, "accessoryCircular"},
    {WidgetFamily::accessoryRectangular, "accessoryRectangular"},
    {WidgetFamily::accessoryInline, "accessoryInline"},
    {WidgetFamily::accessoryCorner, "accessoryCorner"},
}});

}  // namespace

std::string_view widgetFamilyName(WidgetFamily family) {
  return kFamilyNames.name(family);
}

std::optional<WidgetFamily> widgetFamilyNamed(std::string_view name) {
  return kFamilyNames.named(name);
}

bool isAccessoryFamily(WidgetFamily family) {
  return family == WidgetFamily::accessoryCircular || family == WidgetFamily::accessoryRectangular ||
         family == WidgetFamily::accessoryInline || family == WidgetFamily::accessoryCorner;
}

}  // namespace pellory::base
