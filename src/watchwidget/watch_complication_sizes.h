#pragma once

#include "platform/widgetkit/device_class.h"
#include "platform/widgetkit/timeline_provider_context.h"
#include "platform/widgetkit/widget_family.h"

namespace pellory::watchwidget {

// Every watch draws at two device pixels per point.
inline constexpr double kWatchDisplayScale = 2;

// The family's size in points on the documented watch class, the 45 mm case (198×242 screen):
// circular 50×50, corner 38×38 (the corner's circular image), rectangular 184×80.5, inline 184×20
// (one line of text across the face). Zero for the families a watch does not offer.
widgetkit::Size watchDisplaySize(widgetkit::WidgetFamily family);

// The context a watch host gives for a family: the family's size on the documented watch class.
widgetkit::TimelineProviderContext watchProviderContext(widgetkit::WidgetFamily family, bool isPreview);

// The 45 mm watch as a widget host sees it: a watch at scale 2 offering the four complication
// families at the sizes above, masked to circles (circular, corner), a rounded rectangle with 4-point
// corners (rectangular) or their box (inline), with no content margins.
widgetkit::DeviceClass watch45mmDeviceClass();

}  // namespace pellory::watchwidget
