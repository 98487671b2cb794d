#pragma once

#include <string>
#include <string_view>

namespace pellory::calendar {

// The ICU locale identifier for a POSIX locale name ("de_DE.UTF-8" -> "de_DE", "C" -> "en_US_POSIX",
// "ca_ES.UTF-8@valencia" -> "ca_ES") or for an ICU identifier, which passes through with its keywords
// ("th_TH@calendar=buddhist"). POSIX modifiers (an "@" part without "=") are dropped; ICU knows them not.
std::string icuLocaleID(std::string_view posixOrICU);

}  // namespace pellory::calendar
