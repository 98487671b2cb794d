#include "platform/ui/localized_string.h"

#include "platform/resources/string_format.h"

namespace pellory::ui {

std::string localizedString(const std::string& key, const std::vector<FormatArgument>& arguments,
                            const Environment& environment) {
  const std::vector<resources::FormatValue> values(arguments.begin(), arguments.end());
  return resources::formatString(environment.localized(key), values);
}

}  // namespace pellory::ui
