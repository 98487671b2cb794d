#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>

// The words that requests for tasks and habits are made of. The request rules read them and the
// speech recogniser's language model is built from sentences made of them, so what can be said is
// what can be understood.
namespace pellory::phoneapp::vocabulary {

// "sunday" … "saturday"; the index + 1 is the weekday number (1 = Sunday … 7 = Saturday).
std::span<const std::string_view> weekdayNames();
// "sundays" … "saturdays", in the same order.
std::span<const std::string_view> weekdayPluralNames();
// "january" … "december"; the index + 1 is the month number.
std::span<const std::string_view> monthNames();
// Parts of a day that may follow "tomorrow", "this" or "every": "morning", "afternoon", "evening", "night".
std::span<const std::string_view> partsOfDay();
// Openings that carry no content ("remind me to", "i need to", …), longest first, in lower case. The
// speech recogniser's language model is made with them.
std::span<const std::string_view> fillerOpenings();
// More openings the rules drop that the recogniser is not trained on ("can you", "make sure to", …).
std::span<const std::string_view> moreOpenings();

// Verbs that a request for something to do starts with ("buy", "call", "water", …), so that "buy milk,
// call mom" is two things to do and "buy milk, eggs and bread" one.
bool isActionVerb(std::string_view lowerWord);
// Action verbs that also name things to buy or have ("water", "paint", "iron"): by themselves after "and"
// or a comma they are more likely the thing ("buy milk and water").
bool isAlsoAThing(std::string_view lowerWord);

// The weekday number of a singular or plural weekday name, or nothing.
std::optional<int> weekdayNumber(std::string_view lowerWord);
std::optional<int> weekdayPluralNumber(std::string_view lowerWord);
std::optional<int> monthNumber(std::string_view lowerWord);
bool isPartOfDay(std::string_view lowerWord);

// A number 1 … 31 at the start of the words, and how many words it takes. Cardinals: "5", "five",
// "twenty one". Ordinals: "5", "5th", "fifth", "twenty fifth", "23rd". Nothing when the words start
// otherwise.
struct NumberAtStart {
  int value = 0;
  std::size_t wordCount = 0;
};
std::optional<NumberAtStart> cardinalAtStart(std::span<const std::string> lowerWords);
std::optional<NumberAtStart> ordinalAtStart(std::span<const std::string> lowerWords);
// How a speaker says 1 … 31: spokenNumber(21, false) == "twenty one", spokenNumber(21, true) == "twenty
// first".
std::string spokenNumber(int value, bool ordinal);

}  // namespace pellory::phoneapp::vocabulary
