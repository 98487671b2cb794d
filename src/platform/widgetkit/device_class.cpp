#include "platform/widgetkit/device_class.h"

namespace pellory::widgetkit {
namespace {

// The platform publishes no corner radius for widgets; mock-ups use about 22 points, continuous.
constexpr double kHomeScreenCornerRadius = 22;
constexpr double kRectangularAccessoryCornerRadius = 10;
constexpr double kStandardContentMargin = 16;

FamilyPresentation onPhone(WidgetFamily family, const ui::Shape& mask, double margin) {
  const Size size = phoneDisplaySize(family);
  return {family, {size.width, size.height}, mask.outline(), margin};
}

}  // namespace

std::optional<FamilyPresentation> DeviceClass::presentation(WidgetFamily family) const {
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
      ui::DeviceKind::Phone,
      3,
      {
          onPhone(WidgetFamily::systemSmall, homeScreen, kStandardContentMargin),
          onPhone(WidgetFamily::systemMedium, homeScreen, kStandardContentMargin),
          onPhone(WidgetFamily::systemLarge, homeScreen, kStandardContentMargin),
          onPhone(WidgetFamily::accessoryCircular, ui::Circle(), 0),
          onPhone(WidgetFamily::accessoryRectangular,
                  ui::RoundedRectangle(kRectangularAccessoryCornerRadius, ui::CornerStyle::Continuous), 0),
          onPhone(WidgetFamily::accessoryInline, ui::Rectangle(), 0),
      }};
}

}  // namespace pellory::widgetkit
