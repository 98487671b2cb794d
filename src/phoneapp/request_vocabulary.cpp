#include "phoneapp/request_vocabulary.h"

#include <algorithm>
#include <array>
#include <charconv>

namespace pellory::phoneapp::vocabulary {
namespace {

constexpr std::array<std::string_view, 7> kWeekdays = {"sunday",   "monday", "tuesday", "wednesday",
                                                       "thursday", "friday", "saturday"};
constexpr std::array<std::string_view, 7> kWeekdaysPlural = {"sundays",   "mondays", "tuesdays", "wednesdays",
                                                             "thursdays", "fridays", "saturdays"};
constexpr std::array<std::string_view, 12> kMonths = {"january",   "february", "march",    "april",
                                                      "may",       "june",     "july",     "august",
                                                      "september", "october",  "november", "december"};
constexpr std::array<std::string_view, 4> kPartsOfDay = {"morning", "afternoon", "evening", "night"};
// Longest first, so that "i need to" wins over "i need".
constexpr std::array<std::string_view, 16> kFillers = {"i would like to", "please remind me to",
                                                       "don't forget to", "add a habit to",
                                                       "add a task to",   "remind me to",
                                                       "i want to",       "i need to",
                                                       "i have to",       "remember to",
                                                       "i should",        "i must",
                                                       "i will",          "please",
                                                       "let me",          "to"};

// Said or typed with a request, but too rare in speech to train the recogniser on.
constexpr std::array<std::string_view, 13> kMoreOpenings = {"don't let me forget to",
                                                            "i have got to",
                                                            "make sure to",
                                                            "i'd like to",
                                                            "i've got to",
                                                            "i'd better",
                                                            "make sure i",
                                                            "i got to",
                                                            "i plan to",
                                                            "i gotta",
                                                            "would you",
                                                            "could you",
                                                            "can you"};

// Sorted, for binary search.
constexpr std::array<std::string_view, 113> kActionVerbs = {
    "ask",       "attend",  "bake",     "book",   "bring", "brush", "buy",      "call",     "cancel",
    "celebrate", "change",  "charge",   "check",  "clean", "clear", "collect",  "cook",     "cut",
    "dance",     "deliver", "do",       "donate", "drink", "drive", "drop",     "dust",     "eat",
    "email",     "empty",   "exercise", "feed",   "fetch", "file",  "fill",     "finish",   "fix",
    "floss",     "fold",    "get",      "give",   "go",    "grab",  "hang",     "have",     "help",
    "hoover",    "invite",  "iron",     "jog",    "join",  "learn", "listen",   "mail",     "make",
    "meditate",  "meet",    "message",  "mop",    "mow",   "order", "organise", "organize", "pack",
    "paint",     "pay",     "phone",    "pick",   "plan",  "plant", "play",     "post",     "practice",
    "practise",  "pray",    "prepare",  "print",  "put",   "read",  "recycle",  "renew",    "repair",
    "reply",     "return",  "review",   "ride",   "ring",  "run",   "schedule", "see",      "sell",
    "send",      "shop",    "shower",   "sign",   "sleep", "sort",  "start",    "stretch",  "study",
    "submit",    "sweep",   "swim",     "take",   "tell",  "text",  "tidy",     "vacuum",   "visit",
    "wake",      "walk",    "wash",     "watch",  "water"};
constexpr std::array<std::string_view, 14> kAlsoThings = {"book",  "drink", "dust",  "file",  "iron",
                                                          "mail",  "order", "paint", "plant", "post",
                                                          "print", "text",  "watch", "water"};

// Index = the number; 0 unused. Units 1 … 19, then the tens by themselves at 20 and 30.
constexpr std::array<std::string_view, 20> kCardinals = {
    "",         "one",     "two",     "three",     "four",     "five",    "six",
    "seven",    "eight",   "nine",    "ten",       "eleven",   "twelve",  "thirteen",
    "fourteen", "fifteen", "sixteen", "seventeen", "eighteen", "nineteen"};
constexpr std::array<std::string_view, 20> kOrdinals = {
    "",           "first",     "second",    "third",       "fourth",     "fifth",     "sixth",
    "seventh",    "eighth",    "ninth",     "tenth",       "eleventh",   "twelfth",   "thirteenth",
    "fourteenth", "fifteenth", "sixteenth", "seventeenth", "eighteenth", "nineteenth"};

std::optional<int> indexIn(std::span<const std::string_view> words, std::string_view word) {
  auto found = std::find(words.begin(), words.end(), word);
  if (found == words.end()) return std::nullopt;
  return static_cast<int>(found - words.begin());
}

// "5", "23", or with an ordinal suffix when allowed ("5th", "23rd"). Only 1 … 31.
std::optional<int> digitsValue(std::string_view word, bool allowSuffix) {
  int value = 0;
  auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), value);
  if (error != std::errc{} || end == word.data()) return std::nullopt;
  std::string_view rest(end, static_cast<std::size_t>(word.data() + word.size() - end));
  bool suffixOk =
      rest.empty() || (allowSuffix && (rest == "st" || rest == "nd" || rest == "rd" || rest == "th"));
  if (!suffixOk || value < 1 || value > 31) return std::nullopt;
  return value;
}

std::optional<NumberAtStart> numberAtStart(std::span<const std::string> words, bool ordinal) {
  if (words.empty()) return std::nullopt;
  if (auto digits = digitsValue(words[0], ordinal)) return NumberAtStart{*digits, 1};
  const auto& units = ordinal ? kOrdinals : kCardinals;
  std::string_view tensWords[] = {"twenty", "thirty"};
  std::string_view tensOrdinals[] = {"twentieth", "thirtieth"};
  for (int tens = 0; tens < 2; ++tens) {
    int base = 20 + 10 * tens;
    if (ordinal && words[0] == tensOrdinals[tens]) return NumberAtStart{base, 1};
    if (words[0] != tensWords[tens]) continue;
    int maxUnit = tens == 0 ? 9 : 1;
    if (words.size() > 1) {
      if (auto unit = indexIn(units, words[1]); unit && *unit >= 1 && *unit <= maxUnit) {
        return NumberAtStart{base + *unit, 2};
      }
    }
    if (!ordinal) return NumberAtStart{base, 1};
    return std::nullopt;
  }
  if (auto unit = indexIn(units, words[0]); unit && *unit >= 1) return NumberAtStart{*unit, 1};
  return std::nullopt;
}

}  // namespace

std::span<const std::string_view> weekdayNames() {
  return kWeekdays;
}
std::span<const std::string_view> weekdayPluralNames() {
  return kWeekdaysPlural;
}
std::span<const std::string_view> monthNames() {
  return kMonths;
}
std::span<const std::string_view> partsOfDay() {
  return kPartsOfDay;
}
std::span<const std::string_view> fillerOpenings() {
  return kFillers;
}
std::span<const std::string_view> moreOpenings() {
  return kMoreOpenings;
}

bool isActionVerb(std::string_view lowerWord) {
  return std::binary_search(kActionVerbs.begin(), kActionVerbs.end(), lowerWord);
}
bool isAlsoAThing(std::string_view lowerWord) {
  return std::find(kAlsoThings.begin(), kAlsoThings.end(), lowerWord) != kAlsoThings.end();
}

std::optional<int> weekdayNumber(std::string_view lowerWord) {
  auto index = indexIn(kWeekdays, lowerWord);
  return index ? std::optional<int>(*index + 1) : std::nullopt;
}
std::optional<int> weekdayPluralNumber(std::string_view lowerWord) {
  auto index = indexIn(kWeekdaysPlural, lowerWord);
  return index ? std::optional<int>(*index + 1) : std::nullopt;
}
std::optional<int> monthNumber(std::string_view lowerWord) {
  auto index = indexIn(kMonths, lowerWord);
  return index ? std::optional<int>(*index + 1) : std::nullopt;
}
bool isPartOfDay(std::string_view lowerWord) {
  return indexIn(kPartsOfDay, lowerWord).has_value();
}

std::optional<NumberAtStart> cardinalAtStart(std::span<const std::string> lowerWords) {
  return numberAtStart(lowerWords, false);
}
std::optional<NumberAtStart> ordinalAtStart(std::span<const std::string> lowerWords) {
  return numberAtStart(lowerWords, true);
}

std::string spokenNumber(int value, bool ordinal) {
  const auto& units = ordinal ? kOrdinals : kCardinals;
  if (value < 20) return std::string(units[static_cast<std::size_t>(value)]);
  int tens = value / 10;
  int unit = value % 10;
  if (unit == 0)
    return std::string(ordinal ? (tens == 2 ? "twentieth" : "thirtieth") : (tens == 2 ? "twenty" : "thirty"));
  return std::string(tens == 2 ? "twenty " : "thirty ") + std::string(units[static_cast<std::size_t>(unit)]);
}

}  // namespace pellory::phoneapp::vocabulary
