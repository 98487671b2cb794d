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
