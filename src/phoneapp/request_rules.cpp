#include "phoneapp/request_rules.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <optional>
#include <set>

#include "phoneapp/request_vocabulary.h"
#include "platform/base/white_space.h"

// Every step reads the request once from left to right with a lookahead of a few words, and every word
// ends up in at most one title, so the time is linear in the length of the request.

namespace pellory::phoneapp {
namespace {

namespace vocab = vocabulary;
using std::chrono::days;
using std::chrono::sys_days;
using std::chrono::year_month_day;

enum class Cut { None, Soft, Strong };

struct Token {
  std::string text;   // as written, without surrounding punctuation
  std::string lower;  // ASCII lower case with plain apostrophes, for matching
  Cut cut = Cut::None;
};

constexpr std::string_view kTypographicApostrophe = "\u2019";

std::string lowerForMatching(std::string_view text) {
  std::string lower;
  lower.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text.substr(i, kTypographicApostrophe.size()) == kTypographicApostrophe) {
      lower += '\'';  // "don’t" as typed on a phone is "don't"
      i += kTypographicApostrophe.size() - 1;
      continue;
    }
    lower += static_cast<char>(std::tolower(static_cast<unsigned char>(text[i])));
  }
  return lower;
}

bool allDigits(std::string_view word) {
  return !word.empty() && std::all_of(word.begin(), word.end(), [](char c) {
    return std::isdigit(static_cast<unsigned char>(c)) != 0;
  });
}

bool isIsoDate(std::string_view word) {
  return word.size() == 10 && word[4] == '-' && word[7] == '-' && allDigits(word.substr(0, 4)) &&
         allDigits(word.substr(5, 2)) && allDigits(word.substr(8, 2));
}

void addWord(std::vector<Token>& tokens, std::string_view word) {
  if (word.empty()) return;
  std::string lower = lowerForMatching(word);
  Cut cut = lower == "and" || lower == "also" ? Cut::Soft : lower == "then" ? Cut::Strong : Cut::None;
  tokens.push_back({std::string(word), std::move(lower), cut});
}

// A word written with hyphens stays one word ("push-ups", "follow-up"), except a number written so
// ("twenty-first", "thirty-one"), whose parts are read as the number's words.
void addHyphenated(std::vector<Token>& tokens, std::string_view word) {
  std::vector<std::string_view> parts;
  for (std::size_t start = 0;;) {
    const std::size_t dash = word.find('-', start);
    parts.push_back(
        word.substr(start, dash == std::string_view::npos ? std::string_view::npos : dash - start));
    if (dash == std::string_view::npos) break;
    start = dash + 1;
  }
  std::vector<std::string> lowers;
  for (std::string_view part : parts) lowers.push_back(lowerForMatching(part));
  const auto cardinal = vocab::cardinalAtStart(lowers);
  const auto ordinal = vocab::ordinalAtStart(lowers);
  const bool isNumber =
      parts.size() == 2 && ((cardinal && cardinal->wordCount == 2) || (ordinal && ordinal->wordCount == 2));
  if (!isNumber) return addWord(tokens, word);
  for (std::string_view part : parts) addWord(tokens, part);
}

bool isCutMark(char c) {
  return c == ',' || c == ';' || c == '.' || c == '!' || c == '?';
}
bool isWordByte(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) || c == '\'' || c == '-' || (c & 0x80) != 0;
}
// Characters beyond ASCII belong to words, except Unicode's blanks (an ideographic space, a no-break space).
std::size_t blankAt(std::string_view request, std::size_t i) {
  const char c = request[i];
  if ((c & 0x80) == 0) return std::isspace(static_cast<unsigned char>(c)) ? 1 : 0;
  return base::whiteSpaceAtStart(request.substr(i));
}

// Words and punctuation cuts.
std::vector<Token> tokenize(std::string_view request) {
  std::vector<Token> tokens;
  std::size_t i = 0;
  while (i < request.size()) {
    const char c = request[i];
    if (isCutMark(c)) {
      tokens.push_back({std::string(1, c), std::string(1, c), c == ',' ? Cut::Soft : Cut::Strong});
      ++i;
      continue;
    }
    if (std::size_t blank = blankAt(request, i)) {
      i += blank;
      continue;
    }
    if (!isWordByte(c)) {
      ++i;
      continue;
    }
    std::size_t end = i;
    while (end < request.size() && isWordByte(request[end]) && blankAt(request, end) == 0) ++end;
    std::string_view word = request.substr(i, end - i);
    i = end;
    auto quote = [](std::string_view w, bool front) {
      const std::string_view edge = front ? w.substr(0, 3) : w.substr(w.size() < 3 ? 0 : w.size() - 3);
      if (edge == "\u2018" || edge == "\u2019") return std::size_t{3};
      const char ch = front ? w.front() : w.back();
      return ch == '\'' || ch == '-' ? std::size_t{1} : std::size_t{0};
    };
    while (!word.empty()) {
      const std::size_t n = quote(word, true);
      if (n == 0) break;
      word.remove_prefix(n);
    }
    while (!word.empty()) {
      const std::size_t n = quote(word, false);
      if (n == 0) break;
      word.remove_suffix(n);
    }
    if (word.find('-') != std::string_view::npos && !isIsoDate(word)) {
      addHyphenated(tokens, word);
    } else {
      addWord(tokens, word);
    }
  }
  return tokens;
}

// What a run of words means: a repetition (habit days) or a day (offset from today).
struct Marker {
  std::optional<std::vector<int>> repetition;
  std::optional<int> dayOffset;
};

struct Match {
  std::size_t length = 0;
  Marker marker;
};

// Reads the words from a position; every accessor tolerates running off the end.
class Cursor {
 public:
  Cursor(const std::vector<std::string>& lowers, std::size_t start) : lowers_(lowers), start_(start) {}
  const std::string& at(std::size_t k) const {
    static const std::string kNone;
    return start_ + k < lowers_.size() ? lowers_[start_ + k] : kNone;
  }
  bool is(std::size_t k, std::string_view word) const { return at(k) == word; }
  std::span<const std::string> from(std::size_t k) const {
    std::size_t begin = std::min(start_ + k, lowers_.size());
    return std::span<const std::string>(lowers_).subspan(begin);
  }
  Cursor after(std::size_t k) const { return Cursor(lowers_, start_ + k); }

 private:
  const std::vector<std::string>& lowers_;
  std::size_t start_;
};

std::vector<int> everyDay() {
  return {1, 2, 3, 4, 5, 6, 7};
}
const std::vector<int> kWeekdays = {2, 3, 4, 5, 6};
const std::vector<int> kWeekend = {1, 7};

std::optional<Match> repetition(std::size_t length, const std::vector<int>& weekdays) {
  std::set<int> sorted(weekdays.begin(), weekdays.end());
  return Match{length, Marker{std::vector<int>(sorted.begin(), sorted.end()), std::nullopt}};
}
std::optional<Match> dayOffset(std::size_t length, int offset) {
  return Match{length, Marker{std::nullopt, offset}};
}

// A list of weekdays from k on: "monday and every wednesday, friday". name reads one weekday.
template <class Name>
std::optional<Match> weekdayList(const Cursor& cursor, std::size_t k, Name name) {
  auto first = name(cursor.at(k));
  if (!first) return std::nullopt;
  std::vector<int> found{*first};
  std::size_t end = k + 1;
  for (;;) {
    std::size_t next = end;
    while (cursor.is(next, "and") || cursor.is(next, "or") || cursor.is(next, ",")) ++next;
    if (cursor.is(next, "every") || cursor.is(next, "on")) ++next;
    auto day = name(cursor.at(next));
    if (!day) break;
    found.push_back(*day);
    end = next + 1;
  }
  return repetition(end, found);
}

std::optional<int> anyWeekdayName(std::string_view word) {
  if (auto day = vocab::weekdayNumber(word)) return day;
  return vocab::weekdayPluralNumber(word);
}

// "weekdays", "the weekends" from k on, and "weekday", "the weekend" when `singular` (after "except":
// "on the weekend" by itself may mean the coming one).
std::optional<Match> weekdaysOrWeekend(const Cursor& c, std::size_t k, bool singular) {
  const std::size_t at = c.is(k, "the") ? k + 1 : k;
  if (c.is(at, "weekdays") || (singular && c.is(at, "weekday"))) return repetition(at + 1, kWeekdays);
  if (c.is(at, "weekends") || (singular && c.is(at, "weekend"))) return repetition(at + 1, kWeekend);
  return std::nullopt;
}

// "every other day", "every second day", "every 3 days", "every couple of days", after "every": kept as a
// daily habit, since a habit repeats on weekdays.
std::optional<std::size_t> everyFewDays(const Cursor& c) {
  if (c.is(1, "other") && c.is(2, "day")) return 3;
  if (c.is(1, "few") && c.is(2, "days")) return 3;
  if (c.is(1, "couple") && c.is(2, "of") && c.is(3, "days")) return 4;
  if (auto n = vocab::cardinalAtStart(c.from(1)); n && c.is(1 + n->wordCount, "days"))
    return 2 + n->wordCount;
  if (auto n = vocab::ordinalAtStart(c.from(1));
      n && n->value >= 2 && !allDigits(c.at(1)) && c.is(1 + n->wordCount, "day")) {
    return 2 + n->wordCount;
  }
  return std::nullopt;
}

std::optional<Match> plainRepetition(const Cursor& c) {
  const bool every = c.is(0, "every") || c.is(0, "each");
  if (every && (c.is(1, "day") || vocab::isPartOfDay(c.at(1)))) return repetition(2, everyDay());
  if (every && c.is(1, "single") && c.is(2, "day")) return repetition(3, everyDay());
  if (every) {
    if (auto length = everyFewDays(c)) return repetition(*length, everyDay());
  }
  if (c.is(0, "everyday") || c.is(0, "daily")) return repetition(1, everyDay());
  if (every) {
    if (c.is(1, "weekday")) return repetition(2, kWeekdays);
    if (c.is(1, "weekend")) return repetition(2, kWeekend);
  }
  const bool on = c.is(0, "on") || c.is(0, "at");
  if (on) {
    if (auto days = weekdaysOrWeekend(c, 1, false)) return days;
  }
  if (c.is(0, "weekdays")) return repetition(1, kWeekdays);
  if (c.is(0, "weekends")) return repetition(1, kWeekend);
  if (every) {
    if (auto list = weekdayList(c, 1, vocab::weekdayNumber)) return list;
  }
  return weekdayList(c, c.is(0, "every") || c.is(0, "on") ? 1 : 0, vocab::weekdayPluralNumber);
}

// A repetition, with the days after "except", "except for" or "but not" taken out of it: "every day
// except sunday", "every day except saturday and sunday", "daily except on weekends". An exception that
// would leave no day is not one.
std::optional<Match> matchRepetition(const Cursor& c) {
  std::optional<Match> found = plainRepetition(c);
  if (!found) return found;
  std::size_t at = found->length;
  if (c.is(at, "except")) {
    at += c.is(at + 1, "for") ? 2 : 1;
  } else if (c.is(at, "but") && c.is(at + 1, "not")) {
    at += 2;
  } else {
    return found;
  }
  if (c.is(at, "on")) ++at;
  std::optional<Match> excluded = weekdaysOrWeekend(c, at, true);
  if (!excluded) excluded = weekdayList(c, at, anyWeekdayName);
  if (!excluded) return found;
  std::vector<int> kept;
  for (int day : *found->marker.repetition) {
    const auto& out = *excluded->marker.repetition;
    if (std::find(out.begin(), out.end(), day) == out.end()) kept.push_back(day);
  }
  if (kept.empty()) return found;
  return repetition(excluded->length, kept);
}

int daysBetween(year_month_day from, year_month_day to) {
  return static_cast<int>((sys_days(to) - sys_days(from)).count());
}

// A date without a year is the next such date from today on (a 29th of February may be years away).
std::optional<int> offsetToDate(year_month_day today, int month, int day, std::optional<int> year) {
  auto dateIn = [&](int inYear) {
    return year_month_day(std::chrono::year(inYear), std::chrono::month(unsigned(month)),
                          std::chrono::day(unsigned(day)));
  };
  if (year) {
    if (!dateIn(*year).ok()) return std::nullopt;
    return daysBetween(today, dateIn(*year));
  }
  int thisYear = static_cast<int>(today.year());
  for (int inYear = thisYear; inYear <= thisYear + 8; ++inYear) {
    auto date = dateIn(inYear);
    if (date.ok() && sys_days(date) >= sys_days(today)) return daysBetween(today, date);
  }
  return std::nullopt;
}

// A day of the month without a month: the next such day from today on (a 31st skips the shorter months).
std::optional<int> offsetToDayOfMonth(year_month_day today, int day) {
  const std::chrono::year_month thisMonth = today.year() / today.month();
  for (int ahead = 0; ahead <= 12; ++ahead) {
    const year_month_day date = (thisMonth + std::chrono::months(ahead)) / std::chrono::day(unsigned(day));
    if (date.ok() && sys_days(date) >= sys_days(today)) return daysBetween(today, date);
  }
  return std::nullopt;
}

std::optional<int> yearAt(const Cursor& c, std::size_t k) {
  const std::string& word = c.at(k);
  if (word.size() != 4 || !allDigits(word)) return std::nullopt;
  int value = std::stoi(word);
  return value >= 1900 && value <= 2999 ? std::optional<int>(value) : std::nullopt;
}

// Where a phrase may end: the end of the request, a cut, or a word that starts another phrase.
bool endsPhraseAt(const Cursor& c, std::size_t k) {
  const std::string& word = c.at(k);
  return word.empty() || word == "," || word == ";" || word == "." || word == "!" || word == "?" ||
         word == "and" || word == "then" || word == "also" || word == "at" || word == "for";
}

std::optional<Match> matchDate(const Cursor& c, year_month_day today) {
  if (isIsoDate(c.at(0))) {
    const std::string& iso = c.at(0);
    auto offset = offsetToDate(today, std::stoi(iso.substr(5, 2)), std::stoi(iso.substr(8, 2)),
                               std::stoi(iso.substr(0, 4)));
    if (offset) return dayOffset(1, *offset);
    return std::nullopt;
  }
  const bool lead = c.is(0, "on") || c.is(0, "by");
  std::size_t k = lead ? 1 : 0;
  // Day first: "the 5th of march 2027".
  std::size_t dayAt = c.is(k, "the") ? k + 1 : k;
  std::optional<vocab::NumberAtStart> day = vocab::ordinalAtStart(c.from(dayAt));
  if (day) {
    std::size_t monthAt = dayAt + day->wordCount;
    if (c.is(monthAt, "of")) ++monthAt;
    if (auto month = vocab::monthNumber(c.at(monthAt))) {
      auto year = yearAt(c, monthAt + 1);
      if (auto offset = offsetToDate(today, *month, day->value, year)) {
        return dayOffset(monthAt + 1 + (year ? 1 : 0), *offset);
      }
    }
  }
  // Month first: "march the 5th, 2027", "march 20".
  if (auto month = vocab::monthNumber(c.at(k))) {
    std::size_t at = c.is(k + 1, "the") ? k + 2 : k + 1;
    if (auto monthDay = vocab::ordinalAtStart(c.from(at))) {
      std::size_t end = at + monthDay->wordCount;
      std::size_t yearPos = c.is(end, ",") ? end + 1 : end;
      auto year = yearAt(c, yearPos);
      if (auto offset = offsetToDate(today, *month, monthDay->value, year)) {
        return dayOffset(year ? yearPos + 1 : end, *offset);
      }
    }
  }
  // No month: "on the 8th", "by the 21st", "on the eighth". A bare number is a count ("on the 2 trains"),
  // and an ordinal word followed by more words names something else ("on the first try").
  if (lead && day) {
    const std::string& written = c.at(dayAt);
    const bool suffixed = !allDigits(written) && std::isdigit(static_cast<unsigned char>(written[0]));
    const bool spelled = !std::isdigit(static_cast<unsigned char>(written[0]));
    const std::size_t end = dayAt + day->wordCount;
    const bool monthFollows = c.is(end, "of") || vocab::monthNumber(c.at(end));  // a date that is none
    if (monthFollows) return std::nullopt;
    if ((suffixed && (dayAt == k + 1 || endsPhraseAt(c, end))) ||
        (spelled && dayAt == k + 1 && endsPhraseAt(c, end))) {
      if (auto offset = offsetToDayOfMonth(today, day->value)) return dayOffset(end, *offset);
    }
  }
  return std::nullopt;
}

// A count: "3", "three", "a", "an", "a couple of"; digits up to 999.
std::optional<vocab::NumberAtStart> countAt(const Cursor& c, std::size_t k) {
  if (c.is(k, "a") && c.is(k + 1, "couple") && c.is(k + 2, "of")) return vocab::NumberAtStart{2, 3};
  if (c.is(k, "a") || c.is(k, "an")) return vocab::NumberAtStart{1, 1};
  const std::string& word = c.at(k);
  if (allDigits(word) && word.size() <= 3) {
    const int value = std::stoi(word);
    if (value >= 1) return vocab::NumberAtStart{value, 1};
    return std::nullopt;
  }
  return vocab::cardinalAtStart(c.from(k));
}

std::optional<Match> plainDay(const Cursor& c, year_month_day today) {
  if (c.is(0, "today") || c.is(0, "tonight")) return dayOffset(1, 0);
  if (c.is(0, "this") && vocab::isPartOfDay(c.at(1))) return dayOffset(2, 0);
  std::size_t the = c.is(0, "the") ? 1 : 0;
  if (c.is(the, "day") && c.is(the + 1, "after") && c.is(the + 2, "tomorrow")) return dayOffset(the + 3, 2);
  if (c.is(0, "tomorrow")) return dayOffset(vocab::isPartOfDay(c.at(1)) ? 2 : 1, 1);
  if (c.is(0, "next") && c.is(1, "week")) return dayOffset(2, 7);
  if (c.is(0, "in")) {
    if (std::optional<vocab::NumberAtStart> count = countAt(c, 1)) {
      const std::string& unit = c.at(1 + count->wordCount);
      if (unit == "day" || unit == "days") return dayOffset(2 + count->wordCount, count->value);
      if (unit == "week" || unit == "weeks") return dayOffset(2 + count->wordCount, 7 * count->value);
    }
  }
  std::size_t lead = c.is(0, "on") || c.is(0, "by") ? 1 : 0;
  bool next = c.is(lead, "next");
  if (next || c.is(lead, "this")) ++lead;
  if (auto weekday = vocab::weekdayNumber(c.at(lead))) {
    int todayNumber = static_cast<int>(std::chrono::weekday(sys_days(today)).c_encoding()) + 1;
    int ahead = (*weekday - todayNumber + 7) % 7;
    if (next && ahead == 0) ahead = 7;
    return dayOffset(lead + 1, ahead);
  }
  return matchDate(c, today);
}

std::optional<Match> matchDay(const Cursor& c, year_month_day today) {
  // "starting tomorrow", "from monday", "starting from monday": the day itself (the lead is read once).
  const std::size_t lead = c.is(0, "starting") ? (c.is(1, "from") ? 2 : 1) : c.is(0, "from") ? 1 : 0;
  if (lead > 0) {
    std::optional<Match> day = plainDay(c.after(lead), today);
    if (day) day->length += lead;
    return day;
  }
  return plainDay(c, today);
}

// One clause of the request: the words of its title, its day or repetition, and how it was cut off.
struct Piece {
  std::optional<std::size_t> separator;  // the cut that began it, kept in case it is joined to the one before
  std::vector<std::size_t> words;        // indices of its title tokens
  Marker marker;
  Cut endCut = Cut::Strong;
};

void takeMarker(Marker& into, const Marker& found) {
  if (!into.repetition) into.repetition = found.repetition;
  if (!into.dayOffset) into.dayOffset = found.dayOffset;
}

bool hasMarker(const Marker& marker) {
  return marker.repetition || marker.dayOffset;
}

// The openings split into words once, longest first.
const std::vector<std::vector<std::string>>& openingWords() {
  static const std::vector<std::vector<std::string>> openings = [] {
    std::vector<std::vector<std::string>> split;
    for (auto list : {vocab::fillerOpenings(), vocab::moreOpenings()}) {
      for (std::string_view opening : list) {
        std::vector<std::string> parts;
        for (std::size_t start = 0; start <= opening.size();) {
          std::size_t space = std::min(opening.find(' ', start), opening.size());
          parts.emplace_back(opening.substr(start, space - start));
          start = space + 1;
        }
        split.push_back(std::move(parts));
      }
    }
    std::stable_sort(split.begin(), split.end(),
                     [](const auto& a, const auto& b) { return a.size() > b.size(); });
    return split;
  }();
  return openings;
}

// Drops every opening at the start ("please remind me to", "I need to remember to"); true when there was one.
bool stripOpenings(std::vector<std::size_t>& words, const std::vector<Token>& tokens) {
  std::size_t start = 0;
  for (bool dropped = true; dropped;) {
    dropped = false;
    for (const std::vector<std::string>& parts : openingWords()) {
      if (parts.size() > words.size() - start) continue;
      bool matches = true;
      for (std::size_t k = 0; k < parts.size() && matches; ++k)
        matches = tokens[words[start + k]].lower == parts[k];
      if (matches) {
        start += parts.size();
        dropped = true;
        break;
      }
    }
  }
  words.erase(words.begin(), words.begin() + static_cast<std::ptrdiff_t>(start));
  return start > 0;
}

bool isDangling(const Token& token) {
  const std::string& lower = token.lower;
  return lower == "on" || lower == "by" || lower == "at" || lower == "for" || lower == "from" ||
         token.cut != Cut::None;
}

bool hasTitleWords(const std::vector<std::size_t>& words, const std::vector<Token>& tokens) {
  return std::any_of(words.begin(), words.end(),
                     [&](std::size_t index) { return !isDangling(tokens[index]); });
}

// Whether a piece is a thing to do of its own rather than more of the one before ("call mom" after
// "buy milk,", but not "eggs"): it had an opening, or it starts with an action verb that has more words
// after it or does not also name a thing ("stretch", but not "water" by itself).
bool startsAThingToDo(const std::vector<std::size_t>& words, bool hadOpening,
                      const std::vector<Token>& tokens) {
  if (hadOpening) return true;
  if (words.empty()) return false;
  const std::string& first = tokens[words.front()].lower;
  return vocab::isActionVerb(first) && (words.size() > 1 || !vocab::isAlsoAThing(first));
}

std::string titleOf(const std::vector<std::size_t>& words, const std::vector<Token>& tokens) {
  std::size_t end = words.size();
  while (end > 0 && isDangling(tokens[words[end - 1]])) --end;
  std::size_t begin = 0;
  while (begin < end && tokens[words[begin]].cut != Cut::None) ++begin;
  std::string title;
  for (std::size_t k = begin; k < end; ++k) {
    const std::string& text = tokens[words[k]].text;
    if (!title.empty() && text != ",") title += ' ';
    title += text;
  }
  if (!title.empty()) title[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(title[0])));
  return title;
}

// Cuts the request into pieces at every separator that no marker has taken.
std::vector<Piece> rawPieces(const std::vector<Token>& tokens, year_month_day today) {
  std::vector<std::string> lowers;
  lowers.reserve(tokens.size());
  for (const Token& token : tokens) lowers.push_back(token.lower);
  std::vector<Piece> pieces(1);
  for (std::size_t i = 0; i < tokens.size();) {
    Cursor cursor(lowers, i);
    std::optional<Match> match = matchRepetition(cursor);
    if (!match) match = matchDay(cursor, today);
    if (match) {
      takeMarker(pieces.back().marker, match->marker);
      i += match->length;
      continue;
    }
    if (tokens[i].cut != Cut::None) {
      pieces.back().endCut = tokens[i].cut;
      pieces.push_back({});
      pieces.back().separator = i;
    } else {
      pieces.back().words.push_back(i);
    }
    ++i;
  }
  return pieces;
}

ProposedItem itemOf(std::string title, const Marker& marker) {
  ProposedItem item;
  item.color = paletteColorForTitle(title);
  item.title = std::move(title);
  if (marker.repetition) {
    item.kind = ProposedItem::Kind::Habit;
    item.activeDays = *marker.repetition;
  } else {
    item.dayOffset = marker.dayOffset.value_or(0);
  }
  return item;
}

}  // namespace

std::vector<ProposedItem> proposeItems(std::string_view request, year_month_day today) {
  std::vector<Token> tokens = tokenize(request);
  std::vector<ProposedItem> items;
  // The pieces joined so far into the next item, and whether they hold a word of a title yet.
  std::optional<Piece> pending;
  bool pendingHasWords = false;
  auto emit = [&] {
    if (pendingHasWords) items.push_back(itemOf(titleOf(pending->words, tokens), pending->marker));
    pending.reset();
    pendingHasWords = false;
  };
  for (Piece& piece : rawPieces(tokens, today)) {
    // Openings are dropped from each piece before joining ("remind me to call mom and to buy milk").
    const bool hadOpening = stripOpenings(piece.words, tokens);
    const bool hasWords = hasTitleWords(piece.words, tokens);
    if (pending && pendingHasWords && hasWords && startsAThingToDo(piece.words, hadOpening, tokens)) emit();
    if (!pending) {
      pending = Piece{};
    } else if (piece.separator && pendingHasWords && !piece.words.empty()) {
      pending->words.push_back(*piece.separator);
    }
    pending->words.insert(pending->words.end(), piece.words.begin(), piece.words.end());
    pendingHasWords = pendingHasWords || hasWords;
    takeMarker(pending->marker, piece.marker);
    const bool waitsForMore = !hasMarker(pending->marker) || !pendingHasWords;
    if (waitsForMore && piece.endCut == Cut::Soft) continue;
    emit();
  }
  return items;
}

std::string describe(const ProposedItem& item) {
  if (item.kind == ProposedItem::Kind::Task) {
    return "task " + item.title + " +" + std::to_string(item.dayOffset) + " " + item.color;
  }
  std::string days;
  for (int day : item.activeDays) days += (days.empty() ? "" : ",") + std::to_string(day);
  return "habit " + item.title + " " + days + " " + item.color;
}

std::string paletteColorForTitle(std::string_view title) {
  // FNV-1a over the letters, so that case and punctuation do not change the colour. Every byte of a
  // character beyond ASCII counts as a letter: skipped, every title in another script got one colour.
  std::uint32_t hash = 2166136261u;
  for (char c : title) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x80 && !std::isalnum(byte)) continue;
    hash = (hash ^ static_cast<unsigned char>(byte < 0x80 ? std::tolower(byte) : byte)) * 16777619u;
  }
  return "Color-" + std::to_string(hash % 12 + 1);
}

}  // namespace pellory::phoneapp
