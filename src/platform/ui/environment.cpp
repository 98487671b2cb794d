#include "platform/ui/environment.h"

namespace pellory::ui {

std::string Environment::localized(const std::string& key) const {
  return resources ? resources->localized(key, preferredLanguages) : key;
}

const char* toString(WidgetFamily family) {
  switch (family) {
    case WidgetFamily::SystemSmall:
      return "systemSmall";
    case WidgetFamily::SystemMedium:
      return "systemMedium";
    case WidgetFamily::SystemLarge:
      return "systemLarge";
    case WidgetFamily::SystemExtraLarge:
      return "systemExtraLarge";
    case WidgetFamily::AccessoryCircular:
      return "accessoryCircular";
    case WidgetFamily::AccessoryRectangular:
      return "accessoryRectangular";
    case WidgetFamily::AccessoryInline:
      return "accessoryInline";
    case WidgetFamily::AccessoryCorner:
      return "accessoryCorner";
  }
  return "?";
}

}  // namespace pellory::ui
