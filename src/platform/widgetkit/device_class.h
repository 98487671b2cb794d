#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/base/device_kind.h"
#include "platform/base/widget_family.h"
#include "platform/ui/geometry.h"
#include "platform/ui/shape.h"

namespace pellory::widgetkit {

// The family's size in points on the documented phone class, the 430-point-wide screen (430×932):
// small 170×170, medium 364×170, large 364×382, circular 76×76, rectangular 172×76, inline 257×26.
// Phones do not offer systemExtraLarge or accessoryCorner; their size there is zero.
ui::Size phoneDisplaySize(base::WidgetFamily family);

// The family's size in points on the documented watch class, the 45 mm case (198×242 screen):
// circular 50×50, corner 38×38 (the corner's circular image), rectangular 184×80.5, inline 184×20
// (one line of text across the face). Zero for the families a watch does not offer.
ui::Size watchDisplaySize(base::WidgetFamily family);

// Every watch draws at two device pixels per point.
inline constexpr double kWatchDisplayScale = 2;

// How one family is shown on a class of devices: its size in points, the shape the system masks it
// to, and the content margins the system keeps free from platform version 17.0 on (unless the widget
// turns them off).
struct FamilyPresentation {
  base::WidgetFamily family = base::WidgetFamily::systemSmall;
  ui::Size size;
  ui::ShapeOutline mask;
  double contentMargin = 0;
};

// A class of devices that shows widgets: what kind of device it is, its scale and the families it
// offers. A value.
struct DeviceClass {
  std::string name;  // "phone 430×932"
  base::DeviceKind device = base::DeviceKind::Phone;
  double displayScale = 3;
  std::vector<FamilyPresentation> families;

  // The presentation of a family; nothing when the class does not offer it.
  std::optional<FamilyPresentation> presentation(base::WidgetFamily family) const;

  // The documented 430-point-wide phone (430×932, scale 3) at the sizes above. Home-screen widgets
  // keep 16-point margins and are masked to rounded rectangles; lock-screen accessories keep none.
  static DeviceClass phone430();

  // The 45 mm watch: scale 2, offering the four complication families at the sizes above, masked to
  // circles (circular, corner), a rounded rectangle with 4-point corners (rectangular) or their box
  // (inline), with no content margins.
  static DeviceClass watch45mm();
};

}  // namespace pellory::widgetkit
