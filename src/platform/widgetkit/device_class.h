#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/ui/environment.h"
#include "platform/ui/geometry.h"
#include "platform/ui/shape.h"
#include "platform/widgetkit/widget_family.h"

namespace pellory::widgetkit {

// How one family is shown on a class of devices: its size in points, the shape the system masks it
// to, and the content margins the system keeps free from platform version 17.0 on (unless the widget
// turns them off).
struct FamilyPresentation {
  WidgetFamily family = WidgetFamily::systemSmall;
  ui::Size size;
  ui::ShapeOutline mask;
  double contentMargin = 0;
};

// A class of devices that shows widgets: what kind of device it is, its scale and the families it
// offers. A value; the watch's classes are built the same way.
struct DeviceClass {
  std::string name;  // "phone 430×932"
  ui::DeviceKind device = ui::DeviceKind::Phone;
  double displayScale = 3;
  std::vector<FamilyPresentation> families;

  // The presentation of a family; nothing when the class does not offer it.
  std::optional<FamilyPresentation> presentation(WidgetFamily family) const;

  // The documented 430-point-wide phone (430×932, scale 3): small 170×170, medium 364×170, large
  // 364×382, circular 76×76, rectangular 172×76, inline 257×26. Home-screen widgets keep 16-point
  // margins and are masked to rounded rectangles; lock-screen accessories keep none.
  static DeviceClass phone430();
};

}  // namespace pellory::widgetkit
