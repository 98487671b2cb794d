#pragma once

#include <cstddef>
#include <string_view>

#include "daymodel/done_days.h"

namespace pellory::daymodel {

// The longest entry readUsualDayEntries takes with the byte it must see after it: `"yyyy-MM-dd":false,"`.
inline constexpr std::size_t kLongestUsualDayEntry = 20;

// Reads a done-days object's entries as this system and the phone write them, straight off the text:
// from `text`, which starts just inside the object (or just after a comma between entries), as many
// entries in a row as have a key of the usual shape ("dddd-dd-dd", no escapes), a literal true or false,
// no whitespace, and then either a comma and the next key's quote or the closing brace. Enters them into
// `days` and says how many bytes they take: each entry with its comma, the last one without what follows
// it, so a JSON reader resumes at a key or at the brace. Anything else stops it where that entry begins
// (nothing taken for it), so whatever is taken is well-formed and reads to the same entries either way.
std::size_t readUsualDayEntries(std::string_view text, DoneDays::Builder& days);

}  // namespace pellory::daymodel
