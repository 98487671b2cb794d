#pragma once

#include <array>
#include <optional>
#include <string_view>

namespace pellory::widgetkit {

// The sizes and places a widget can be shown in.
enum class WidgetFamily {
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

// A size in points.
struct Size {
  double width = 0;
  double height = 0;
  bool operator==(const Size&) const = default;
};

// The family's size on the documented phone class, the 430-point-wide screen (430×932). Phones do not
// offer systemExtraLarge or accessoryCorner; their size there is zero.
Size phoneDisplaySize(WidgetFamily family);

}  // namespace pellory::widgetkit
