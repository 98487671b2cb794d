#include "watchwidget/watch_complication_sizes.h"

namespace pellory::watchwidget {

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

}  // namespace pellory::watchwidget
