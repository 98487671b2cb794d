#pragma once

#include <array>
#include <optional>
#include <string_view>

namespace pellory::base {

// The sizes and places a widget can be shown in, spelled as the platform spells them.
enum class WidgetFamily : unsigned char {
  systemSmall,
  systemMedium,
  systemLarge,
  systemExtraLarge,
  accessoryCircular,
  accessoryRectangular,
  accessoryInline,
  accessoryCorner,  // a watch face's corners only
};

inline constexpr std::array<WidgetFamily, 8> kAllWidgetFamilies = {
    WidgetFamily::systemSmall,      WidgetFamily::systemMedium,      WidgetFamily::systemLarge,
    WidgetFamily::systemExtraLarge, WidgetFamily::accessoryCircular, WidgetFamily::accessoryRectangular,
    WidgetFamily::accessoryInline,  WidgetFamily::accessoryCorner,
};

// The family's name as the platform spells it ("systemSmall", "accessoryCircular", …).
std::string_view widgetFamilyName(WidgetFamily family);
// The family of that name; nothing for any other text.
std::optional<WidgetFamily> widgetFamilyNamed(std::string_view name);

// Whether the family is one of the accessory families of the lock screen and the watch face.
bool isAccessoryFamily(WidgetFamily family);

}  // namespace pellory::base
