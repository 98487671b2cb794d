#pragma once

#include "platform/widgetkit/widget_family.h"

namespace pellory::widgetkit {

// What the host tells a provider about the widget it wants content for.
struct TimelineProviderContext {
  WidgetFamily family = WidgetFamily::systemSmall;
  bool isPreview = false;  // shown in the widget gallery rather than on a screen
  Size displaySize;

  // The context a phone host gives for a family: the family's size on the documented phone class.
  static TimelineProviderContext onPhone(WidgetFamily family, bool isPreview) {
    return {family, isPreview, phoneDisplaySize(family)};
  }
  bool operator==(const TimelineProviderContext&) const = default;
};

}  // namespace pellory::widgetkit
