#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace pellory::calendar {

// The user's preferred languages as a Linux process sees them: LANGUAGE ("de:en"), else the language of
// `locale` when one is given (the device's own locale, such as "de_DE.UTF-8"), else that of LC_ALL,
// LC_MESSAGES or LANG; ["en"] when none names one ("C", "POSIX").
std::vector<std::string> preferredLanguagesFromEnvironment(std::string_view locale = {});

}  // namespace pellory::calendar
