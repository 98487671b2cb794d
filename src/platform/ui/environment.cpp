#include "platform/ui/environment.h"

namespace pellory::ui {

std::string Environment::localized(const std::string& key) const {
  return resources ? resources->localized(key, preferredLanguages) : key;
}

}  // namespace pellory::ui
