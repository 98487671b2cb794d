#include "phoneapp/request_rules.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace pellory::phoneapp {
namespace {

using namespace std::chrono;

// A Wednesday.
constexpr year_month_day kToday{year(2027), month(3), day(3)};

std::string proposals(std::string_view request) {
  std::string lines;
  for (const ProposedItem& item : proposeItems(request, kToday)) {
    std::string line = describe(item);
    lines += (lines.empty() ? "" : " | ") + line.substr(0, line.rfind(' '));  // colours are checked apart
  }
  return lines;
}

struct Case {
  const char* request;
  const char* expected;
};
void PrintTo(const Case& c, std::ostream* out) {
  *out << '"' << c.request << '"';
}

class RequestRules : public testing::TestWithParam<Case> {};

TEST_P(RequestRules, TurnsRequestIntoItems) {
  EXPECT_EQ(proposals(GetParam().request), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Days, RequestRules,
    testing::Values(Case{"Buy milk today", "task Buy milk +0"}, Case{"call mom tomorrow", "task Call mom +1"},
                    Case{"call mom tomorrow morning", "task Call mom +1"},
                    Case{"pay the rent the day after tomorrow", "task Pay the rent +2"},
                    Case{"water the plants", "task Water the plants +0"},
                    Case{"clean the kitchen tonight", "task Clean the kitchen +0"},
                    Case{"send the report on Friday", "task Send the report +2"},
                    Case{"send the report on Wednesday", "task Send the report +0"},
                    Case{"send the report next Wednesday", "task Send the report +7"},
                    Case{"send the report by Monday", "task Send the report +5"},
                    Case{"visit grandma in three days", "task Visit grandma +3"},
                    Case{"visit grandma in 2 weeks", "task Visit grandma +14"},
                    Case{"visit grandma in a week", "task Visit grandma +7"},
                    Case{"book the dentist on March 5th", "task Book the dentist +2"},
                    Case{"book the dentist on the fifth of March", "task Book the dentist +2"},
                    Case{"book the dentist on March twenty-first", "task Book the dentist +18"},
                    Case{"book the dentist on the 1st of March", "task Book the dentist +364"},
                    Case{"book the dentist on 2027-04-03", "task Book the dentist +31"},
                    Case{"book the dentist on March 5th, 2028", "task Book the dentist +368"},
                    Case{"file taxes on February 30th", "task File taxes on February 30th +0"},
                    Case{"celebrate on February 29th", "task Celebrate +363"},
                    Case{"Remind me to buy 5 apples tomorrow", "task Buy 5 apples +1"}));

INSTANTIATE_TEST_SUITE_P(
    Habits, RequestRules,
    testing::Values(Case{"meditate every day", "habit Meditate 1,2,3,4,5,6,7"},
                    Case{"drink water daily", "habit Drink water 1,2,3,4,5,6,7"},
                    Case{"stretch every morning", "habit Stretch 1,2,3,4,5,6,7"},
                    Case{"go running every Monday and Wednesday", "habit Go running 2,4"},
                    Case{"go running every Monday, Wednesday and every Friday", "habit Go running 2,4,6"},
                    Case{"practice guitar on Tuesdays and Thursdays", "habit Practice guitar 3,5"},
                    Case{"study English on weekdays", "habit Study English 2,3,4,5,6"},
                    Case{"call dad every weekend", "habit Call dad 1,7"},
                    Case{"I want to read every day starting tomorrow", "habit Read 1,2,3,4,5,6,7"}));

INSTANTIATE_TEST_SUITE_P(
    Clauses, RequestRules,
    testing::Values(Case{"Buy milk today and call mom tomorrow", "task Buy milk +0 | task Call mom +1"},
                    Case{"buy bread and milk tomorrow", "task Buy bread and milk +1"},
                    Case{"buy milk, eggs and bread tomorrow", "task Buy milk, eggs and bread +1"},
                    Case{"Tomorrow, buy milk", "task Buy milk +1"},
                    Case{"call mom. buy milk", "task Call mom +0 | task Buy milk +0"},
                    Case{"call mom then buy milk tomorrow", "task Call mom +0 | task Buy milk +1"},
                    Case{"buy milk today, meditate every day and run every Monday and Wednesday",
                         "task Buy milk +0 | habit Meditate 1,2,3,4,5,6,7 | habit Run 2,4"},
                    Case{"I need to pay the bills on Friday; please walk the dog daily",
                         "task Pay the bills +2 | habit Walk the dog 1,2,3,4,5,6,7"},
                    Case{"", ""}, Case{"tomorrow", ""}, Case{"  ,, and . ", ""}));

// Phrasings the rules once missed: "every day except sunday" became a daily habit titled "... except",
// "on the 8th" a task for today titled with the whole sentence, "every two days" a task, a hyphen was
// lost, and a comma or "and" between two things to do made one item of them.
INSTANTIATE_TEST_SUITE_P(
    Exceptions, RequestRules,
    testing::Values(Case{"read 20 pages every day except sunday", "habit Read 20 pages 2,3,4,5,6,7"},
                    Case{"read 20 pages every day except saturday and sunday",
                         "habit Read 20 pages 2,3,4,5,6"},
                    Case{"meditate every day except sundays and mondays", "habit Meditate 3,4,5,6,7"},
                    Case{"read every day except on weekends", "habit Read 2,3,4,5,6"},
                    Case{"stretch daily but not on Sundays", "habit Stretch 2,3,4,5,6,7"},
                    Case{"go running every weekday except Friday", "habit Go running 2,3,4,5"},
                    Case{"swim every Monday and Friday except for Friday", "habit Swim 2"},
                    Case{"study English weekdays", "habit Study English 2,3,4,5,6"},
                    Case{"hike at weekends", "habit Hike 1,7"},
                    Case{"call dad on the weekends", "habit Call dad 1,7"}));

INSTANTIATE_TEST_SUITE_P(
    DaysOfTheMonth, RequestRules,
    testing::Values(Case{"buy flowers on the 8th", "task Buy flowers +5"},
                    Case{"pay rent on the 1st", "task Pay rent +29"},
                    Case{"pay rent by the 31st", "task Pay rent +28"},
                    Case{"call grandma on the third", "task Call grandma +0"},
                    Case{"send the report on the 8th, buy milk",
                         "task Send the report +5 | task Buy milk +0"},
                    Case{"book the dentist on the 12th of march", "task Book the dentist +9"},
                    Case{"book the dentist march 20", "task Book the dentist +17"},
                    Case{"book the dentist on 20 march", "task Book the dentist +17"},
                    Case{"win on the first try", "task Win on the first try +0"},
                    Case{"buy 2 apples on the 2 trains", "task Buy 2 apples on the 2 trains +0"},
                    Case{"buy milk on the 30th of february", "task Buy milk on the 30th of february +0"},
                    Case{"visit grandma in 45 days", "task Visit grandma +45"},
                    Case{"visit grandma in a couple of days", "task Visit grandma +2"},
                    Case{"visit grandma in 3 weeks", "task Visit grandma +21"},
                    Case{"the day after tomorrow call the bank", "task Call the bank +2"},
                    Case{"run every day starting from Monday", "habit Run 1,2,3,4,5,6,7"},
                    Case{"from from from tomorrow", ""}));

INSTANTIATE_TEST_SUITE_P(
    EveryFewDays, RequestRules,
    testing::Values(Case{"stretch every two days", "habit Stretch 1,2,3,4,5,6,7"},
                    Case{"water the plants every other day", "habit Water the plants 1,2,3,4,5,6,7"},
                    Case{"water the plants every 3 days", "habit Water the plants 1,2,3,4,5,6,7"},
                    Case{"walk the dog every second day", "habit Walk the dog 1,2,3,4,5,6,7"},
                    Case{"floss every couple of days", "habit Floss 1,2,3,4,5,6,7"}));

INSTANTIATE_TEST_SUITE_P(
    Words, RequestRules,
    testing::Values(Case{"do push-ups every day", "habit Do push-ups 1,2,3,4,5,6,7"},
                    Case{"plan a follow-up call tomorrow", "task Plan a follow-up call +1"},
                    Case{"listen to rock-and-roll every day", "habit Listen to rock-and-roll 1,2,3,4,5,6,7"},
                    Case{"\u3000", ""}, Case{"\u00A0 \u3000\u2029", ""},
                    Case{"buy\u3000milk\u00A0tomorrow", "task Buy milk +1"}));

INSTANTIATE_TEST_SUITE_P(
    ThingsToDo, RequestRules,
    testing::Values(Case{"buy milk, call mom then water the plants",
                         "task Buy milk +0 | task Call mom +0 | task Water the plants +0"},
                    Case{"buy milk, then call mom", "task Buy milk +0 | task Call mom +0"},
                    Case{"buy milk and don't forget to call mom", "task Buy milk +0 | task Call mom +0"},
                    Case{"buy bread and stretch every monday", "task Buy bread +0 | habit Stretch 2"},
                    Case{"buy bread tomorrow and stretch every monday",
                         "task Buy bread +1 | habit Stretch 2"},
                    Case{"buy milk and water", "task Buy milk and water +0"},
                    Case{"buy milk, water and juice", "task Buy milk, water and juice +0"},
                    Case{"call mom today, buy milk, eggs and bread tomorrow",
                         "task Call mom +0 | task Buy milk, eggs and bread +1"}));

INSTANTIATE_TEST_SUITE_P(Openings, RequestRules,
                         testing::Values(Case{"remind me to call mom", "task Call mom +0"},
                                         Case{"I need to pay the bills", "task Pay the bills +0"},
                                         Case{"don't forget to buy milk tomorrow", "task Buy milk +1"},
                                         Case{"don\u2019t forget to buy milk", "task Buy milk +0"},
                                         Case{"please, remind me to buy milk", "task Buy milk +0"},
                                         Case{"can you remind me to call mom tomorrow", "task Call mom +1"},
                                         Case{"I need to remember to call mom", "task Call mom +0"}));

TEST(RequestRules, GivesEachItemAPaletteColourThatFollowsItsTitle) {
  auto items = proposeItems("Buy milk today and read every day", kToday);
  ASSERT_EQ(items.size(), 2u);
  for (const auto& item : items) {
    ASSERT_EQ(item.color.rfind("Color-", 0), 0u);
    int number = std::stoi(item.color.substr(6));
    EXPECT_GE(number, 1);
    EXPECT_LE(number, 12);
  }
  EXPECT_EQ(paletteColorForTitle("Buy milk"), items[0].color);
  EXPECT_EQ(paletteColorForTitle("buy MILK!"), paletteColorForTitle("Buy milk"));
}

TEST(RequestRules, TitlesInOtherScriptsGetColoursOfTheirOwn) {
  std::set<std::string> colours;
  for (const char* title : {"ركض ٥ كم", "पानी पीना", "水を飲む", "牛乳を買う", "Ｆｕｌｌ ｗｉｄｔｈ", "🎉✅"}) {
    colours.insert(paletteColorForTitle(title));
  }
  EXPECT_GT(colours.size(), 3u);
  EXPECT_EQ(paletteColorForTitle("水を飲む!"), paletteColorForTitle("水を飲む"));
}

}  // namespace
}  // namespace pellory::phoneapp
