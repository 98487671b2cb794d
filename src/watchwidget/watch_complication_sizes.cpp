#include "watchwidget/watch_complication_sizes.h"

namespace pellory::watchwidget {
namespace {

widgetkit::FamilyPresentation onWatch(widgetkit::WidgetFamily family, const ui::Shape& mask) {
  const widgetkit::Size size = watchDisplaySize(family);
  return {family, {size.width, size.height}, mask.outline(), 0};
}

}  // namespace

widgetkit::Size watchDisplaySize(widgetkit::WidgetFamily family) {
  switch (family) {
    case widgetkit::WidgetFamily::accessoryCircular:
      return {50, 50};
    case widgetkit::WidgetFamily::accessoryCorner:
      return {38, 38};
    case widgetkit::WidgetFamily::accessoryRectangular:
      return {184, 80.5};
    // No published figure: the rectangular complication's width, one line of the face's text high.
    case widgetkit::WidgetFamily::accessoryInline:
      return {184, 20};
    default:
      return {0, 0};
  }
}

widgetkit::TimelineProviderContext watchProviderContext(widgetkit::WidgetFamily family, bool isPreview) {
  return {family, isPreview, watchDisplaySize(family)};
}

widgetkit::DeviceClass watch45mmDeviceClass() {
  using enum widgetkit::WidgetFamily;
  return {"watch 45 mm (198×242)",
          ui::DeviceKind::Watch,
          kWatchDisplayScale,
          {
              onWatch(accessoryCircular, ui::Circle()),
              onWatch(accessoryRectangular, ui::RoundedRectangle(4, ui::CornerStyle::Continuous)),
              onWatch(accessoryInline, ui::Rectangle()),
              onWatch(accessoryCorner, ui::Circle()),
          }};
}

}  // namespace pellory::watchwidget
