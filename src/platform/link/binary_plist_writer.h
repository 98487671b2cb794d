#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/link/plist_value.h"

namespace pellory::link {

// A date as the plist library holds it: whole seconds and microseconds since the reference date, both
// with the sign of the date and the seconds 32-bit, so dates beyond about 68 years from 2001 are held at
// the nearest it can hold.
struct DateParts {
  std::int32_t seconds = 0;
  std::int32_t micros = 0;
};
DateParts datePartsOf(const Date& date);

// The binary property-list form of a dictionary, written directly: the plist library's writer sets up
// and tears down a large table on every call, which made it most of a small message's cost. Equal leaf
// values are written once, as the library does. nullopt when a text or key holds a NUL or is not
// well-formed UTF-8, which no reader of the link takes (see encodeBinaryPlist).
std::optional<std::string> writeBinaryPlist(const Dictionary& dictionary);

}  // namespace pellory::link
