#include "platform/widgetkit/widget_family.h"

namespace pellory::widgetkit {
namespace {

struct FamilyFacts {
  WidgetFamily family;
  std::string_view name;
  Size phoneSize;
};

// Sizes of the 430×932 (and 428×926) screens, the largest phone class the platform documents.
constexpr std::array<FamilyFacts, 8> kFamilies = {{
    {WidgetFamily::systemSmall, "systemSmall", {170, 170}},
    {WidgetFamily::systemMedium, "systemMedium", {364, 170}},
    {WidgetFamily::systemLarge, "systemLarge", {364, 382}},
    {WidgetFamily::systemExtraLarge, "systemExtraLarge", {0, 0}},
    {WidgetFamily::accessoryCircular, "accessoryCircular", {76, 76}},
    {WidgetFamily::accessoryRectangular, "accessoryRectangular", {172, 76}},
    {WidgetFamily::accessoryInline, "accessoryInline", {257, 26}},
    {WidgetFamily::accessoryCorner, "accessoryCorner", {0, 0}},
}};

const FamilyFacts& factsOf(WidgetFamily family) {
  for (const FamilyFacts& facts : kFamilies) {
    if (facts.family == family) return facts;
  }
  return kFamilies.front();
}

}  // namespace

std::string_view widgetFamilyName(WidgetFamily family) {
  return factsOf(family).name;
}

std::optional<WidgetFamily> widgetFamilyNamed(std::string_view name) {
  for (const FamilyFacts& facts : kFamilies) {
    if (facts.name == name) return facts.family;
  }
  return std::nullopt;
}

Size phoneDisplaySize(WidgetFamily family) {
  return factsOf(family).phoneSize;
}

}  // namespace pellory::widgetkit
