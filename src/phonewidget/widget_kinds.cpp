#include "phonewidget/widget_kinds.h"

#include <cstdlib>

namespace pellory::phonewidget {

widgetkit::WidgetBundleDescription phoneWidgetBundle(const std::string& platformVersion) {
  using enum base::WidgetFamily;
  const bool marginsDisabled = std::atoi(platformVersion.c_str()) >= 17;
  return {{
      {kHomeScreenWidgetMultilineKind,
       "Pellory",
       "Pellory widget",
       {systemSmall, systemMedium, systemLarge},
       marginsDisabled},
      {kHomeScreenWidgetKind,
       "Pellory",
       "Pellory widget",
       {systemSmall, systemMedium, systemLarge, accessoryCircular, accessoryRectangular},
       marginsDisabled},
  }};
}

}  // namespace pellory::phonewidget
