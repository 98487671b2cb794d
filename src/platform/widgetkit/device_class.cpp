#include "platform/widgetkit/device_class.h"

#include <array>

namespace pellory::widgetkit {
namespace {

// The platform publishes no corner radius for widgets; mock-ups use about 22 points, continuous.
constexpr double kHomeScreenCornerRadius = 22;
constexpr double kRectangularAccessoryCornerRadius = 10;
constexpr double kStandardContentMargin = 16;
constexpr double kWatchRectangularCornerRadius = 4;

// A family's size on the documented phone class (the 430×932 and 428×926 screens, the largest the
// platform documents) and on the 45 mm watch; zero where the device does not offer it.
struct FamilySizes {
  base::WidgetFamily family;
  ui::Size onPhone;
  ui::Size onWatch;
};
constexpr std::array<FamilySizes, 8> kFamilySizes = {{
    {base::WidgetFamily::systemSmall, {170, 170}, {0, 0}},
    {base::WidgetFamily::systemMedium, {364, 170}, {0, 0}},
    {base::WidgetFamily::systemLarge, {364, 382}, {0, 0}},
    {base::WidgetFamily::systemExtraLarge, {0, 0}, {0, 0}},
    {base::WidgetFamily::accessoryCircular, {76, 76}, {50, 50}},
    {base::WidgetFamily::accessoryRectangular, {172, 76}, {184, 80.5}},
    // No published figure for the watch: the rectangular complication's width, one line of the
    // face's text high.
    {base::WidgetFamily::accessoryInline, {257, 26}, {184, 20}},
    {base::WidgetFamily::accessoryCorner, {0, 0}, {38, 38}},
}};

const FamilySizes& sizesOf(base::WidgetFamily family) {
  for (const FamilySizes& sizes : kFamilySizes) {
    if (sizes.family == family) return sizes;
  }
  return kFamilySizes.front();
}

FamilyPresentation onPhone(base::WidgetFamily family, const ui::Shape& mask, double margin) {
  return {family, phoneDisplaySize(family), mask.outline(), margin};
}

FamilyPresentation onWatch(base::WidgetFamily family, const ui::Shape& mask) {
  return {family, watchDisplaySize(family), mask.outline(), 0};
}

}  // namespace

ui::Size phoneDisplaySize(base::WidgetFamily family) {
  return sizesOf(family).onPhone;
}

ui::Size watchDisplaySize(base::WidgetFamily family) {
  return sizesOf(family).onWatch;
}

std::optional<FamilyPresentation> DeviceClass::presentation(base::WidgetFamily family) const {
  for (const FamilyPresentation& presentation : families) {
    if (presentation.family == family) return presentation;
  }
  return std::nullopt;
}

DeviceClass DeviceClass::phone430() {
  const ui::Shape homeScreen = ui::RoundedRectangle(kHomeScreenCornerRadius, ui::CornerStyle::Continuous);
  // Lock-screen accessories sit on the wallpaper with no margin of their own; the platform gives no
  // figure for them, and these widgets turn the margins off anyway.
  return {
      "phone 430×932",
      base::DeviceKind::Phone,
      3,
      {
          onPhone(base::WidgetFamily::systemSmall, homeScreen, kStandardContentMargin),
          onPhone(base::WidgetFamily::systemMedium, homeScreen, kStandardContentMargin),
          onPhone(base::WidgetFamily::systemLarge, homeScreen, kStandardContentMargin),
          onPhone(base::WidgetFamily::accessoryCircular, ui::Circle(), 0),
          onPhone(base::WidgetFamily::accessoryRectangular,
                  ui::RoundedRectangle(kRectangularAccessoryCornerRadius, ui::CornerStyle::Continuous), 0),
          onPhone(base::WidgetFamily::accessoryInline, ui::Rectangle(), 0),
      }};
}

DeviceClass DeviceClass::watch45mm() {
  using enum base::WidgetFamily;
  return {"watch 45 mm (198×242)",
          base::DeviceKind::Watch,
          kWatchDisplayScale,
          {
              onWatch(accessoryCircular, ui::Circle()),
              onWatch(accessoryRectangular,
                      ui::RoundedRectangle(kWatchRectangularCornerRadius, ui::CornerStyle::Continuous)),
              onWatch(accessoryInline, ui::Rectangle()),
              onWatch(accessoryCorner, ui::Circle()),
          }};
}

}  // namespace pellory::widgetkit
