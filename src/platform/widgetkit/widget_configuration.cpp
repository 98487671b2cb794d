#include "platform/widgetkit/widget_configuration.h"

#include <algorithm>

namespace pellory::widgetkit {

bool StaticConfiguration::supports(WidgetFamily family) const {
  return std::ranges::find(supportedFamilies, family) != supportedFamilies.end();
}

std::optional<StaticConfiguration> WidgetBundleDescription::widget(std::string_view kind) const {
  const auto found = std::ranges::find(widgets, kind, &StaticConfiguration::kind);
  if (found == widgets.end()) return std::nullopt;
  return *found;
}

}  // namespace pellory::widgetkit
