#include "daymodel/usual_day_entries.h"

#include <cstring>

namespace pellory::daymodel {
namespace {

constexpr std::size_t kKeyLength = 10;  // "yyyy-MM-dd"

bool startsWith(const char* at, const char* end, std::string_view word) {
  return static_cast<std::size_t>(end - at) >= word.size() && std::memcmp(at, word.data(), word.size()) == 0;
}

}  // namespace

std::size_t readUsualDayEntries(std::string_view text, DoneDays::Builder& days) {
  const char* const begin = text.data();
  const char* const end = begin + text.size();
  const char* entry = begin;
  while (end - entry >= static_cast<std::ptrdiff_t>(kKeyLength + 3) && entry[0] == '"' &&
         entry[kKeyLength + 1] == '"' && entry[kKeyLength + 2] == ':') {
    const char* after = entry + kKeyLength + 3;
    bool done = false;
    if (startsWith(after, end, "true")) {
      done = true;
      after += 4;
    } else if (startsWith(after, end, "false")) {
      after += 5;
    } else {
      break;
    }
    const bool last = after != end && *after == '}';
    const bool another = startsWith(after, end, ",\"");
    if (!(last || another) || !days.addUsual({entry + 1, kKeyLength}, done)) break;
    if (last) return static_cast<std::size_t>(after - begin);
    entry = after + 1;
  }
  return static_cast<std::size_t>(entry - begin);
}

}  // namespace pellory::daymodel
