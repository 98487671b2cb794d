#include "platform/calendar/icu_locale_id.h"

namespace pellory::calendar {

std::string icuLocaleID(std::string_view name) {
  std::string_view keywords;
  if (const auto at = name.find('@'); at != std::string_view::npos) {
    keywords = name.substr(at);
    name = name.substr(0, at);
    // "@euro" or "@latin" are POSIX modifiers; "@calendar=buddhist" is an ICU keyword list.
    if (keywords.find('=') == std::string_view::npos) keywords = {};
  }
  if (const auto dot = name.find('.'); dot != std::string_view::npos) name = name.substr(0, dot);
  if (name.empty() || name == "C" || name == "POSIX") name = "en_US_POSIX";
  std::string id(name);
  id += keywords;
  return id;
}

}  // namespace pellory::calendar
