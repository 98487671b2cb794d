#include "phoneapp/request_rules.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <optional>
#include <set>

#include "phoneapp/request_vocabulary.h"

namespace pellory::phoneapp {
namespace {

namespace vocab = vocabulary;
using std::chrono::days;
using std::chrono::sys_days;
using std::chrono::year_month_day;

enum class Cut { None, Soft, Strong };

struct Token {
  std::string text;   // as written, without surrounding punctuation
  std::string lower;  // ASCII lower case, for matching
  Cut cut = Cut::None;
};

std::string lowerAscii(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return lower;
}

bool isIsoDate(std::string_view word) {
  if (word.size() != 10 || word[4] != '-' || word[7] != '-') return false;
  for (std::size_t i : {0, 1, 2, 3, 5, 6, 8, 9}) {
    if (!std::isdigit(static_cast<unsigned char>(word[i]))) return false;
  }
  return true;
}

void addWord(std::vector<Token>& tokens, std::string_view word) {
  if (word.empty()) return;
  std::string lower = lowerAscii(word);
  Cut cut = lower == "and" || lower == "also" ? Cut::Soft : lower == "then" ? Cut::Strong : Cut::None;
  tokens.push_back({std::string(word), std::move(lower), cut});
}

// Words and punctuation cuts. Hyphens join words that are read apart ("twenty-first"), except in ISO dates.
std::vector<Token> tokenize(std::string_view request) {
  std::vector<Token> tokens;
  auto isCutMark = [](char c) { return c == ',' || c == ';' || c == '.' || c == '!' || c == '?'; };
  auto isWordChar = [](char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '\'' || c == '-' || (c & 0x80) != 0;
  };
  std::size_t i = 0;
  while (i < request.size()) {
    char c = request[i];
    if (isCutMark(c)) {
      tokens.push_back({std::string(1, c), std::string(1, c), c == ',' ? Cut::Soft : Cut::Strong});
      ++i;
      continue;
    }
    if (!isWordChar(c)) {
      ++i;
      continue;
    }
    std::size_t end = i;
    while (end < request.size() && isWordChar(request[end])) ++end;
    std::string_view word = request.substr(i, end - i);
    while (!word.empty() && (word.front() == '\'' || word.front() == '-')) word.remove_prefix(1);
    while (!word.empty() && (word.back() == '\'' || word.back() == '-')) word.remove_suffix(1);
    if (isIsoDate(word)) {
      addWord(tokens, word);
    } else {
      std::size_t start = 0;
      for (std::size_t dash = word.find('-'); start <= word.size(); dash = word.find('-', start)) {
        if (dash == std::string_view::npos) dash = word.size();
        addWord(tokens, word.substr(start, dash - start));
        start = dash + 1;
      }
    }
    i = end;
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

 private:
  const std::vector<std::string>& lowers_;
  std::size_t start_;
};

std::vector<int> everyDay() {
  return {1, 2, 3, 4, 5, 6, 7};
}

std::optional<Match> repetition(std::size_t length, std::vector<int> weekdays) {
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

std::optional<Match> matchRepetition(const Cursor& c) {
  bool every = c.is(0, "every") || c.is(0, "each");
  if (every && (c.is(1, "day") || vocab::isPartOfDay(c.at(1)))) return repetition(2, everyDay());
  if (every && c.is(1, "single") && c.is(2, "day")) return repetition(3, everyDay());
  if (c.is(0, "everyday") || c.is(0, "daily")) return repetition(1, everyDay());
  std::size_t lead = c.is(0, "every") || c.is(0, "on") ? 1 : 0;
  if (c.is(lead, "weekdays") || (c.is(0, "every") && c.is(1, "weekday"))) {
    return repetition(lead + 1, {2, 3, 4, 5, 6});
  }
  if (c.is(lead, "weekends") || (c.is(0, "every") && c.is(1, "weekend"))) return repetition(lead + 1, {1, 7});
  if (every) {
    if (auto list = weekdayList(c, 1, vocab::weekdayNumber)) return list;
  }
  return weekdayList(c, lead, vocab::weekdayPluralNumber);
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

std::optional<int> yearAt(const Cursor& c, std::size_t k) {
  const std::string& word = c.at(k);
  if (word.size() != 4 || !std::all_of(word.begin(), word.end(), [](char ch) {
        return std::isdigit(static_cast<unsigned char>(ch)) != 0;
      })) {
    return std::nullopt;
  }
  int value = std::stoi(word);
  return value >= 1900 && value <= 2999 ? std::optional<int>(value) : std::nullopt;
}

std::optional<Match> matchDate(const Cursor& c, year_month_day today) {
  if (isIsoDate(c.at(0))) {
    const std::string& iso = c.at(0);
    auto offset = offsetToDate(today, std::stoi(iso.substr(5, 2)), std::stoi(iso.substr(8, 2)),
                               std::stoi(iso.substr(0, 4)));
    if (offset) return dayOffset(1, *offset);
    return std::nullopt;
  }
  std::size_t k = c.is(0, "on") ? 1 : 0;
  // Day first: "the 5th of march 2027".
  std::size_t dayAt = c.is(k, "the") ? k + 1 : k;
  if (auto day = vocab::ordinalAtStart(c.from(dayAt))) {
    std::size_t monthAt = dayAt + day->wordCount;
    if (c.is(monthAt, "of")) ++monthAt;
    if (auto month = vocab::monthNumber(c.at(monthAt))) {
      auto year = yearAt(c, monthAt + 1);
      if (auto offset = offsetToDate(today, *month, day->value, year)) {
        return dayOffset(monthAt + 1 + (year ? 1 : 0), *offset);
      }
    }
  }
  // Month first: "march the 5th, 2027".
  if (auto month = vocab::monthNumber(c.at(k))) {
    std::size_t at = c.is(k + 1, "the") ? k + 2 : k + 1;
    if (auto day = vocab::ordinalAtStart(c.from(at))) {
      std::size_t end = at + day->wordCount;
      std::size_t yearPos = c.is(end, ",") ? end + 1 : end;
      auto year = yearAt(c, yearPos);
      if (auto offset = offsetToDate(today, *month, day->value, year)) {
        return dayOffset(year ? yearPos + 1 : end, *offset);
      }
    }
  }
  return std::nullopt;
}

std::optional<Match> matchDay(const Cursor& c, year_month_day today) {
  if (c.is(0, "starting") || c.is(0, "from")) {
    std::vector<std::string> rest(c.from(1).begin(), c.from(1).end());
    auto day = matchDay(Cursor(rest, 0), today);
    if (day) day->length += 1;
    return day;
  }
  if (c.is(0, "today") || c.is(0, "tonight")) return dayOffset(1, 0);
  if (c.is(0, "this") && vocab::isPartOfDay(c.at(1))) return dayOffset(2, 0);
  std::size_t the = c.is(0, "the") ? 1 : 0;
  if (c.is(the, "day") && c.is(the + 1, "after") && c.is(the + 2, "tomorrow")) return dayOffset(the + 3, 2);
  if (c.is(0, "tomorrow")) return dayOffset(vocab::isPartOfDay(c.at(1)) ? 2 : 1, 1);
  if (c.is(0, "next") && c.is(1, "week")) return dayOffset(2, 7);
  if (c.is(0, "in")) {
    std::optional<vocab::NumberAtStart> count =
        c.is(1, "a") ? std::optional<vocab::NumberAtStart>({1, 1}) : vocab::cardinalAtStart(c.from(1));
    if (count) {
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

struct Piece {
  std::vector<std::size_t> words;  // indices of title tokens, separators between joined pieces included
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

void stripOpening(std::vector<std::size_t>& words, const std::vector<Token>& tokens) {
  for (std::string_view filler : vocab::fillerOpenings()) {
    std::vector<std::string> parts;
    for (std::size_t start = 0; start <= filler.size();) {
      std::size_t space = std::min(filler.find(' ', start), filler.size());
      parts.emplace_back(filler.substr(start, space - start));
      start = space + 1;
    }
    if (parts.size() > words.size()) continue;
    bool matches = true;
    for (std::size_t k = 0; k < parts.size(); ++k) matches = matches && tokens[words[k]].lower == parts[k];
    if (matches) {
      words.erase(words.begin(), words.begin() + static_cast<std::ptrdiff_t>(parts.size()));
      return;
    }
  }
}

std::string titleOf(std::vector<std::size_t> words, const std::vector<Token>& tokens) {
  stripOpening(words, tokens);
  auto dangling = [&](std::size_t index) {
    const std::string& lower = tokens[index].lower;
    return lower == "on" || lower == "by" || lower == "at" || lower == "for" || lower == "from" ||
           tokens[index].cut != Cut::None;
  };
  while (!words.empty() && dangling(words.back())) words.pop_back();
  while (!words.empty() && tokens[words.front()].cut != Cut::None) words.erase(words.begin());
  std::string title;
  for (std::size_t index : words) {
    const std::string& text = tokens[index].text;
    if (!title.empty() && text != ",") title += ' ';
    title += text;
  }
  if (!title.empty()) title[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(title[0])));
  return title;
}

// Cuts the request into pieces at every separator that no marker has taken.
std::vector<Piece> rawPieces(const std::vector<Token>& tokens, year_month_day today) {
  std::vector<std::string> lowers;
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
      pieces.back().words.push_back(i);  // the separator, kept in case the piece is joined to the one before
    } else {
      pieces.back().words.push_back(i);
    }
    ++i;
  }
  return pieces;
}

}  // namespace

std::vector<ProposedItem> proposeItems(std::string_view request, year_month_day today) {
  std::vector<Token> tokens = tokenize(request);
  std::vector<ProposedItem> items;
  std::optional<Piece> pending;
  for (Piece& piece : rawPieces(tokens, today)) {
    // Openings are dropped from each piece before joining ("remind me to call mom and to buy milk").
    std::vector<std::size_t> ownWords;
    std::optional<std::size_t> separator;
    for (std::size_t index : piece.words) {
      if (!separator && ownWords.empty() && tokens[index].cut != Cut::None) {
        separator = index;
      } else {
        ownWords.push_back(index);
      }
    }
    stripOpening(ownWords, tokens);
    if (!pending) {
      pending = Piece{{}, {}, Cut::Strong};
    } else if (separator && !pending->words.empty() && !ownWords.empty()) {
      pending->words.push_back(*separator);
    }
    pending->words.insert(pending->words.end(), ownWords.begin(), ownWords.end());
    takeMarker(pending->marker, piece.marker);
    std::string title = titleOf(pending->words, tokens);
    bool waitsForMore = !hasMarker(pending->marker) || title.empty();
    if (waitsForMore && piece.endCut == Cut::Soft) continue;
    if (!title.empty()) {
      ProposedItem item;
      item.title = title;
      item.color = paletteColorForTitle(title);
      if (pending->marker.repetition) {
        item.kind = ProposedItem::Kind::Habit;
        item.activeDays = *pending->marker.repetition;
      } else {
        item.dayOffset = pending->marker.dayOffset.value_or(0);
      }
      items.push_back(std::move(item));
    }
    pending.reset();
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
