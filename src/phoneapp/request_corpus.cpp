#include "phoneapp/request_corpus.h"

#include <cstdint>

#include "phoneapp/request_vocabulary.h"

namespace pellory::phoneapp {
namespace {

namespace vocab = vocabulary;

// How many sentences: enough that every title meets every kind of day and repetition a few times.
constexpr int kSentences = 40000;

// A small generator of our own, so the corpus is the same with every standard library.
class Draw {
 public:
  std::size_t below(std::size_t bound) {
    state_ = state_ * 6364136223846793005ull + 1442695040888963407ull;
    return static_cast<std::size_t>((state_ >> 33) % bound);
  }
  template <class List>
  const auto& from(const List& list) {
    return list[below(list.size())];
  }

 private:
  std::uint64_t state_ = 0x5eed;
};

// Phrases come in kinds; a sentence draws a kind first and then a phrase of it, so that the hundreds of
// dates do not crowd out "today" and "tomorrow".
using PhraseKinds = std::vector<std::vector<std::string>>;

PhraseKinds dayPhrases() {
  PhraseKinds kinds = {
      {"today", "tonight"}, {"tomorrow"}, {"the day after tomorrow", "next week", "in a week"}};
  std::vector<std::string> partOfDay;
  for (std::string_view part : vocab::partsOfDay()) {
    partOfDay.push_back("tomorrow " + std::string(part));
    partOfDay.push_back("this " + std::string(part));
  }
  kinds.push_back(partOfDay);
  std::vector<std::string> weekdays;
  for (std::string_view day : vocab::weekdayNames()) {
    for (const char* lead : {"", "on ", "next ", "this ", "by "}) weekdays.push_back(lead + std::string(day));
  }
  kinds.push_back(weekdays);
  kinds.push_back(weekdays);
  std::vector<std::string> counted;
  for (int n = 2; n <= 10; ++n) {
    counted.push_back("in " + vocab::spokenNumber(n, false) + " days");
    if (n <= 4) counted.push_back("in " + vocab::spokenNumber(n, false) + " weeks");
  }
  kinds.push_back(counted);
  std::vector<std::string> dates;
  constexpr int kLongestMonth[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  for (std::size_t m = 0; m < vocab::monthNames().size(); ++m) {
    std::string_view month = vocab::monthNames()[m];
    for (int day = 1; day <= kLongestMonth[m]; ++day) {
      std::string ordinal = vocab::spokenNumber(day, true);
      dates.push_back("on " + std::string(month) + " " + ordinal);
      dates.push_back("on the " + ordinal + " of " + std::string(month));
    }
  }
  kinds.push_back(dates);
  return kinds;
}

PhraseKinds repetitionPhrases() {
  PhraseKinds kinds = {{"every day", "daily", "each day", "every single day"},
                       {"every weekday", "on weekdays", "every weekend", "on weekends"}};
  std::vector<std::string> partOfDay;
  for (std::string_view part : vocab::partsOfDay()) partOfDay.push_back("every " + std::string(part));
  kinds.push_back(partOfDay);
  auto days = vocab::weekdayNames();
  auto plural = vocab::weekdayPluralNames();
  std::vector<std::string> single, pairs, triples;
  for (std::size_t a = 0; a < days.size(); ++a) {
    single.push_back("every " + std::string(days[a]));
    single.push_back("on " + std::string(plural[a]));
    for (std::size_t b = 0; b < days.size(); ++b) {
      if (a == b) continue;
      pairs.push_back("every " + std::string(days[a]) + " and " + std::string(days[b]));
      pairs.push_back("on " + std::string(plural[a]) + " and " + std::string(plural[b]));
      std::size_t c = (b + 2) % days.size();
      if (c != a && c != b) {
        triples.push_back("every " + std::string(days[a]) + " " + std::string(days[b]) + " and " +
                          std::string(days[c]));
      }
    }
  }
  kinds.insert(kinds.end(), {single, pairs, triples});
  return kinds;
}

std::vector<std::string> openings() {
  // Spoken openings only: "to" by itself and "please remind me to" are rare at the start of speech.
  std::vector<std::string> spoken;
  for (std::string_view filler : vocab::fillerOpenings()) {
    if (filler != "to" && filler != "don't forget to") spoken.emplace_back(filler);
  }
  return spoken;
}

}  // namespace

const std::vector<std::string>& corpusTitles() {
  static const std::vector<std::string> titles = {"buy milk",
                                                  "buy bread",
                                                  "buy groceries",
                                                  "call mom",
                                                  "call dad",
                                                  "call the bank",
                                                  "pay the bills",
                                                  "pay the rent",
                                                  "clean the kitchen",
                                                  "clean the house",
                                                  "do the laundry",
                                                  "wash the car",
                                                  "water the plants",
                                                  "walk the dog",
                                                  "feed the cat",
                                                  "take out the trash",
                                                  "go running",
                                                  "go to the gym",
                                                  "go for a walk",
                                                  "go swimming",
                                                  "read a book",
                                                  "read",
                                                  "meditate",
                                                  "stretch",
                                                  "drink water",
                                                  "take vitamins",
                                                  "practice guitar",
                                                  "play the piano",
                                                  "study english",
                                                  "learn spanish",
                                                  "write a report",
                                                  "write in my journal",
                                                  "send the email",
                                                  "reply to emails",
                                                  "book a doctor appointment",
                                                  "visit grandma",
                                                  "cook dinner",
                                                  "make breakfast",
                                                  "go to bed early",
                                                  "wake up early",
                                                  "do yoga",
                                                  "ride my bike",
                                                  "finish the project",
                                                  "prepare the presentation",
                                                  "meet with the team",
                                                  "pick up the kids",
                                                  "renew my passport",
                                                  "fix the sink",
                                                  "plan the trip",
                                                  "buy a birthday gift",
                                                  "do my homework",
                                                  "floss",
                                                  "take a nap",
                                                  "practice drawing"};
  return titles;
}

std::vector<std::string> requestCorpus() {
  const PhraseKinds days = dayPhrases();
  const PhraseKinds repetitions = repetitionPhrases();
  const std::vector<std::string> leads = openings();
  const auto& titles = corpusTitles();
  Draw draw;
  // titleFirst: a request joined with "and" after another one starts with its title, or the words would be
  // as ambiguous to the rules as to a listener ("… on fridays and on mondays read").
  auto request = [&](bool titleFirst) {
    std::string opening = draw.below(3) == 0 ? draw.from(leads) + " " : "";
    const std::string& title = draw.from(titles);
    bool habit = draw.below(2) == 0;
    const std::string& when = draw.from(draw.from(habit ? repetitions : days));
    return !titleFirst && !habit && draw.below(5) == 0 ? when + " " + opening + title
                                                       : opening + title + " " + when;
  };
  std::vector<std::string> sentences;
  sentences.reserve(kSentences);
  for (int i = 0; i < kSentences; ++i) {
    std::string sentence = request(false);
    if (draw.below(4) == 0) sentence += " and " + request(true);
    sentences.push_back(std::move(sentence));
  }
  return sentences;
}

}  // namespace pellory::phoneapp
