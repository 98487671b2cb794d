#include "platform/widgetkit/device_class.h"

namespace pellory::widgetkit {
namespace {

// The platform publishes no corner radius for widgets; mock-ups use about 22 points, continuous.
constexpr double kHomeScreenCornerRadius = 22;
constexpr double kRectangularAccessoryCornerRadius = 10;
constexpr double kStandardContentMargin = 16;
constexpr double kWatchRectangularCornerRadius = 4;

FamilyPresentation onPhone(WidgetFamily family, const ui::Shape& mask, double margin) {
  return {family, phoneDisplaySize(family), mask.outline(), margin};
}

FamilyPresentation onWatch(WidgetFamily family, const ui::Shape& mask) {
  return {family, watchDisplaySize(family), mask.outline(), 0};
}

}  // namespace

// Sizes of the 430×932 (and 428×926) screens, the largest phone class the platform documents.
ui::Size phoneDisplaySize(WidgetFamily family) {
  switch (family) {
    case WidgetFamily::systemSmall:
      return {170, 170};
    case WidgetFamily::systemMedium:
      return {364, 170};
    case WidgetFamily::systemLarge:
      return {364, 382};
    case WidgetFamily::accessoryCircular:
      return {76, 76};
    case WidgetFamily::accessoryRectangular:
      return {172, 76};
    case WidgetFamily::accessoryInline:
      return {257, 26};
    case WidgetFamily::systemExtraLarge:
    case WidgetFamily::accessoryCorner:
      break;
  }
  return {0, 0};
}

ui::Size watchDisplaySize(WidgetFamily family) {
  switch (family) {
    case WidgetFamily::accessoryCircular:
      return {50, 50};
    case WidgetFamily::accessoryCorner:
      return {38, 38};
    case WidgetFamily::accessoryRectangular:
      return {184, 80.5};
    // No published figure: the rectangular complication's width, one line of the face's text high.
    case WidgetFamily::accessoryInline:
      return {184, 20};
    default:
      return {0, 0};
  }
}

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
      DeviceKind::Phone,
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

DeviceClass DeviceClass::watch45mm() {
  using enum WidgetFamily;
  return {"watch 45 mm (198×242)",
          DeviceKind::Watch,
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
