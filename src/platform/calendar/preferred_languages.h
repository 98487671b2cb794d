#pragma once

#include <string>
#include <vector>

namespace pellory::calendar {

// The user's preferred languages as a Linux process sees them: LANGUAGE ("de:en"), else the language of
// LC_ALL, LC_MESSAGES or LANG; ["en"] when none names one ("C", "POSIX").
std::vector<std::string> preferredLanguagesFromEnvironment();

}  // namespace pellory::calendar
