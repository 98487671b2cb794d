#pragma once

#include "platform/base/widget_family.h"
#include "platform/ui/geometry.h"
#include "platform/widgetkit/device_class.h"

namespace pellory::widgetkit {

// What the host tells a provider about the widget it wants content for.
struct TimelineProviderContext {
  base::WidgetFamily family = base::WidgetFamily::systemSmall;
  bool isPreview = false;  // shown in the widget gallery rather than on a screen
  ui::Size displaySize;

  // The context a phone host gives for a family: the family's size on the documented phone class.
  static TimelineProviderContext onPhone(base::WidgetFamily family, bool isPreview) {
    return {family, isPreview, phoneDisplaySize(family)};
  }
  // The context a watch host gives for a family: the family's size on the documented watch class.
  static TimelineProviderContext onWatch(base::WidgetFamily family, bool isPreview) {
    return {family, isPreview, watchDisplaySize(family)};
  }
  bool operator==(const TimelineProviderContext&) const = default;
};

}  // namespace pellory::widgetkit
