#pragma once

#include <chrono>
#include <string>
#include <string_view>
#include <vector>

// The rules by which the AI service stand-in turns an English request into proposed tasks and habits.
// Pure: no clock, no storage; the caller says which day "today" is. Time and memory are linear in the
// length of the request.
//
// Words. Words are cut at white space (Unicode's: an ideographic or no-break space too) and punctuation;
// a word written with hyphens stays one ("push-ups"), except a number ("twenty-first"). Typographic
// apostrophes match plain ones ("don’t").
//
// Clauses. The request is cut at ",", ";", ".", "!", "?" and at the words "and", "then", "also". A piece
// that carries neither a day nor a repetition (or carries one but no other words) is joined with the
// piece after it, unless the cut was a strong one (";", ".", "!", "?", "then"), or the piece after it is
// a thing to do of its own: it starts with an opening ("remind me to …") or with an action verb ("call",
// "water", …) that has more words after it or does not also name a thing ("stretch", not "water" by
// itself). So "buy bread and milk tomorrow" and "buy milk, eggs and bread" are one task each, while "buy
// milk, call mom then water the plants" and "buy milk today and call mom tomorrow" are three and two.
// Every remaining piece with words left after its day or repetition becomes one item, in the order of the
// request; one without a day is for today.
//
// Habits (repetitions), matched in any case:
//   "every day", "each day", "every single day", "everyday", "daily", "every morning|afternoon|evening|night"
//                                                               -> every weekday 1 … 7
//   "every other day", "every second|third … day", "every N days", "every few days",
//   "every couple of days"                                      -> every weekday 1 … 7 (a habit repeats on
//                                                                  weekdays; the frequency words go)
//   "every weekday", "[on|at] weekdays"                         -> Monday … Friday (2 … 6)
//   "every weekend", "[on|at] [the] weekends"                   -> Saturday and Sunday (7, 1)
//   "every|each Monday [and|or|,] [every] Wednesday …"          -> the weekdays named
//   "[on|every] Mondays [and|or|,] Wednesdays …"                -> the weekdays named
//   any of these + "except [for] [on]" or "but not [on]" + weekdays named, "[the] weekend(s)" or
//   "weekday(s)"                                                -> without those days ("every day except
//                                                                  saturday and sunday"), unless none
//                                                                  would be left
// Tasks (days), counted in whole days from today:
//   "today", "tonight", "this morning|afternoon|evening|night"  -> today
//   "tomorrow [morning|…]"                                     -> tomorrow
//   "[the] day after tomorrow"                                  -> today + 2
//   "in N day(s)", "in a|N week(s)", "next week"               -> today + N, + 7·N, + 7 (N as digits up to
//                                                                  999, as words up to 31, "a", "a couple
//                                                                  of")
//   "[on|by|this] Friday"                                       -> the nearest Friday, today included
//   "next Friday"                                               -> the nearest Friday after today
//   "[on|by] [the] 5th [of] March [2027]", "[on|by] March [the] 5th [2027]", "March 20", "2027-03-05"
//                                                               -> that date; without a year the next
//                                                                  such date from today on (ordinals as
//                                                                  digits, "5th" or "fifth")
//   "on|by the 8th", "on 8th", "on the eighth" (the last only at the end of a phrase)
//                                                               -> the next 8th of a month from today on
//   "starting|from|starting from" before any of these           -> the same
//   none of these                                               -> today
// A piece with a repetition is a habit even when it also names a day. When a piece holds several days or
// repetitions, the first one counts; all of them are taken out of the title.
//
// Titles: the words of the piece without its days and repetitions, without the openings it starts with
// (any number of them: "please remind me to", "I need to remember to", "don't forget to", "can you", …),
// and without a dangling "on", "by", "at", "for" or "from" at the end; the first letter is made upper
// case, the rest is kept as written.
//
// Colours: "Color-N" with N from 1 to 12, chosen from the title's lower-case letters, so one title always
// gets the same colour.
namespace pellory::phoneapp {

struct ProposedItem {
  enum class Kind { Task, Habit };
  Kind kind = Kind::Task;
  std::string title;
  std::string color;            // "Color-1" … "Color-12"
  int dayOffset = 0;            // tasks: whole days after today (0 = today)
  std::vector<int> activeDays;  // habits: weekday numbers 1 = Sunday … 7 = Saturday, ascending

  bool operator==(const ProposedItem&) const = default;
};

// The items of the request, in request order; empty when nothing in it names anything to do.
std::vector<ProposedItem> proposeItems(std::string_view request, std::chrono::year_month_day today);

// "task Buy milk +1 Color-3" / "habit Read 2,4,6 Color-7": one line per item, for logs and tests.
std::string describe(const ProposedItem& item);

// The palette colour of a title, as the rules choose it.
std::string paletteColorForTitle(std::string_view title);

}  // namespace pellory::phoneapp
