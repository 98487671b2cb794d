#include "platform/widgetkit/widget_configuration.h"

#include <algorithm>
#include <string>

namespace pellory::widgetkit {

bool StaticConfiguration::supports(base::WidgetFamily family) const {
  return std::ranges::find(supportedFamilies, family) != supportedFamilies.end();
}

base::Result<base::WidgetFamily> offeredFamily(const StaticConfiguration& widget,
                                               std::string_view familyName) {
  const std::optional<base::WidgetFamily> family = base::widgetFamilyNamed(familyName);
  if (family && widget.supports(*family)) return *family;
  std::string offered;
  for (const base::WidgetFamily each : widget.supportedFamilies) {
    offered += (offered.empty() ? "" : ", ") + std::string(base::widgetFamilyName(each));
  }
  return base::Error{widget.kind + " does not offer the family \"" + std::string(familyName) +
                     "\" (it offers " + offered + ")"};
}

std::optional<StaticConfiguration> WidgetBundleDescription::widget(std::string_view kind) const {
  const auto found = std::ranges::find(widgets, kind, &StaticConfiguration::kind);
  if (found == widgets.end()) return std::nullopt;
  return *found;
}

}  // namespace pellory::widgetkit
