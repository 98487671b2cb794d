#include <gtest/gtest.h>

#include "platform/ui/hit_test.h"
#include "watchapp/circle_button.h"
#include "watchapp/watchapp_testing.h"

namespace pellory::watchapp {
namespace {

using namespace std::chrono_literals;
using testing::snapshotOf;
using testing::TestWatchApp;

// The texts of the shown page's header (the section's first part): its title and, when the day has
// items, its count.
std::vector<std::string> headerTexts(const ui::LayoutRecord& record) {
  std::vector<std::string> texts;
  for (int header : ui::findByRole(record, "HStack")) {
    for (int up = record.nodes[header].parent; up >= 0; up = record.nodes[up].parent) {
      if (record.nodes[up].role == "Button") break;  // a row's own stack
      if (record.nodes[up].role != "Section") continue;
      for (std::size_t i = static_cast<std::size_t>(header) + 1; i < record.nodes.size(); ++i) {
        if (record.nodes[i].depth <= record.nodes[header].depth) break;
        if (record.nodes[i].role == "Text") texts.push_back(record.nodes[i].text);
      }
      return texts;
    }
  }
  return texts;
}

const ui::LayoutNode& textNode(const ui::LayoutRecord& record, const std::string& text) {
  const auto found = ui::findByText(record, text);
  EXPECT_EQ(found.size(), 1u) << text;
  return record.nodes[found.at(0)];
}

TEST(WatchDayPagesTest, EachPageHeadsItsDayWithItsTitleAndCount) {
  struct Case {
    std::string language;
    int swipe;  // from today
    std::vector<std::string> header;
  };
  // T1 is done today, T2 planned for tomorrow; G1 is done yesterday and today, G2 tomorrow.
  const std::vector<Case> cases = {
      {"en", 0, {"Today", "2 / 3"}}, {"en", -1, {"Yesterday", "1 / 2"}}, {"en", +1, {"Tomorrow", "1 / 3"}},
      {"de", 0, {"Heute", "2 / 3"}}, {"de", -1, {"Gestern", "1 / 2"}},   {"de", +1, {"Morgen", "1 / 3"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.language + " " + std::to_string(c.swipe));
    TestWatchApp watch(snapshotOf("T1+ T2@2025-03-06 G1{2025-03-04,2025-03-05} G2{2025-03-06}"), c.language);
    if (c.swipe != 0) watch.app->scene().swipe(c.swipe);
    EXPECT_EQ(headerTexts(watch.layout()), c.header);
    EXPECT_EQ(watch.layout().nodes[ui::findByRole(watch.layout(), "NavigationStack").at(0) + 1].text,
              c.header[0])
        << "the page title is the navigation title";
  }
}

TEST(WatchDayPagesTest, AnEmptyListSaysWhetherEverythingIsDoneOrNothingIsPlanned) {
  struct Case {
    const char* name;
    std::string snapshot;
    daymodel::WidgetSharable::Settings settings;
    std::vector<std::string> header;
    const char* text;
  };
  const std::vector<Case> cases = {
      {"all hidden as done",
       "T1+ G1{2025-03-05} G2{2025-03-05}",
       {true, true},
       {"Today", "3 / 3"},
       "All done"},
      {"nothing on the day", "T1@2025-03-07", {true, false}, {"Today"}, "Nothing planned"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TestWatchApp watch(snapshotOf(c.snapshot, c.settings));
    const ui::LayoutRecord& record = watch.layout();
    EXPECT_EQ(headerTexts(record), c.header);
    EXPECT_EQ(ui::findByText(record, c.text).size(), 1u);
    EXPECT_EQ(ui::findByText(record, "checkmark.seal.fill").size(), 1u) << ui::dumpText(record);
  }
}

TEST(WatchDayPagesTest, ADoneRowIsStruckThroughAtHalfOpacityWithAFullCircle) {
  TestWatchApp watch(snapshotOf("T1+ T2"));
  const ui::LayoutRecord& record = watch.layout();
  const ui::LayoutNode& done = textNode(record, "Task T1");
  const ui::LayoutNode& open = textNode(record, "Task T2");
  EXPECT_NEAR(done.opacity, 0.5, 1e-9);
  EXPECT_TRUE(done.attributes.contains("strikethrough"));
  EXPECT_NEAR(open.opacity, 1, 1e-9);
  EXPECT_FALSE(open.attributes.contains("strikethrough"));
  const auto full = ui::findById(record, "full");
  ASSERT_EQ(full.size(), 2u);
  EXPECT_GT(record.nodes[full[1]].opacity, 0.9) << "T2 is listed first: open items go to the bottom";
  EXPECT_NE(ui::dumpText(record).find("spring(response: 0.5, dampingFraction: 0.45, blendDuration: 0.5)"),
            std::string::npos)
      << "the circle springs when its day's state changes";
}

TEST(WatchDayPagesTest, TomorrowsPageRefusesAGoalWithAFailureAndOneShake) {
  TestWatchApp watch(snapshotOf("T1@2025-03-06 G1"));
  watch.app->scene().swipe(+1);
  ASSERT_TRUE(watch.screen->tapRow(2)) << "the goal";
  EXPECT_EQ(watch.haptics->playedNames(), "failure");
  const auto shakenRow = [&] {
    return ui::dumpText(watch.layout()).find("animatableData: 1)") != std::string::npos;
  };
  EXPECT_TRUE(shakenRow());
  watch.clock.advance(2s);
  EXPECT_FALSE(shakenRow()) << "the shake comes back to rest";
  EXPECT_TRUE(watch.sent.empty());
  EXPECT_TRUE(watch.store->sharable().goals[0].doneDays.empty());
  ASSERT_TRUE(watch.screen->tapRow(1)) << "the task";
  EXPECT_EQ(watch.haptics->playedNames(), "failure click");
  watch.clock.advance(1s);
  EXPECT_EQ(watch.sent, std::vector<std::string>{"toggleTask T1"}) << "tasks tick on any page";
}

// A shake lasts its animation's 0.55 s from its own tap: a second refusal mid-shake is not ended by the
// first shake's timer.
TEST(WatchDayPagesTest, ASecondRefusalMidShakeIsNotCutShortByTheFirstShakesEnd) {
  TestWatchApp watch(snapshotOf("T1@2025-03-06 G1"));
  watch.app->scene().swipe(+1);
  const auto shakenRow = [&] {
    return ui::dumpText(watch.layout()).find("animatableData: 1)") != std::string::npos;
  };
  ASSERT_TRUE(watch.screen->tapRow(2)) << "the goal";
  watch.clock.advance(300ms);
  ASSERT_TRUE(watch.screen->tapRow(2)) << "the goal, mid-shake";
  EXPECT_EQ(watch.haptics->playedNames(), "failure failure");
  watch.clock.advance(300ms);
  EXPECT_TRUE(shakenRow()) << "the second shake runs past the first one's end";
  watch.clock.advance(300ms);
  EXPECT_FALSE(shakenRow()) << "the second shake comes back to rest";
}

// A shake comes to rest on a timer of the main queue, which may run after the app is gone while the
// laid-out screen still holds the shakes: its end reached into the root view that was gone (a use after
// free under AddressSanitizer). It now changes nothing once its owner is gone.
TEST(WatchDayPagesTest, AShakeThatComesToRestAfterTheAppIsGoneTouchesNothingOfIt) {
  TestWatchApp watch(snapshotOf("T1@2025-03-06 G1"));
  watch.app->scene().swipe(+1);
  ASSERT_TRUE(watch.screen->tapRow(2)) << "the goal";
  watch.app.reset();
  watch.clock.advance(2s);
}

TEST(WatchDayPagesTest, ARowTicksTheItemForThePagesDay) {
  struct Case {
    int swipe;
    std::string message;
    std::string doneDay;
  };
  const std::vector<Case> cases = {
      {0, "toggleGoalDay G1 2025-03-05", "2025-03-05"},
      {-1, "toggleGoalDay G1 2025-03-04", "2025-03-04"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    TestWatchApp watch(snapshotOf("G1"));
    if (c.swipe != 0) watch.app->scene().swipe(c.swipe);
    ASSERT_TRUE(watch.screen->tapRow(1));
    EXPECT_EQ(watch.haptics->playedNames(), "click");
    EXPECT_TRUE(watch.store->sharable().goals[0].doneDays.isDone(c.doneDay));
    EXPECT_EQ(watch.store->sharable().goals[0].doneDays.size(), 1u);
    watch.clock.advance(1s);
    EXPECT_EQ(watch.sent, std::vector<std::string>{c.message});
    EXPECT_EQ(watch.phoneMessages().back(), "message {\"action\": \"toggleGoalDay\", \"dayKey\": \"" +
                                                c.doneDay + "\", \"objectID\": \"G1\"}");
  }
}

TEST(WatchDayPagesTest, TheFaintCircleFadesWithTheColoursLuminanceByAppearance) {
  struct Case {
    double luminance;
    ui::ColorScheme scheme;
    double opacity;
  };
  const std::vector<Case> cases = {
      {1, ui::ColorScheme::Dark, 0.075},
      {1, ui::ColorScheme::Light, 0.3},
      {0, ui::ColorScheme::Dark, 0.275},
      {0, ui::ColorScheme::Light, 0.1},
  };
  for (const Case& c : cases) EXPECT_NEAR(faintCircleOpacity(c.luminance, c.scheme), c.opacity, 1e-9);
  ui::Environment environment;
  EXPECT_NEAR(rememberedLuminance(ui::Color::white(), environment), 1, 1e-9);
  EXPECT_NEAR(rememberedLuminance(ui::Color::black(), environment), 0, 1e-9);
  EXPECT_EQ(rememberedLuminance(ui::Color::named("No-Such-Colour"), environment), 0);

  // On the screen (dark): the open row's faint disc has the opacity of its colour.
  TestWatchApp watch(snapshotOf("T1"));
  const ui::LayoutRecord& record = watch.layout();
  const auto faint = ui::findById(record, "faint");
  ASSERT_EQ(faint.size(), 1u);
  const double luminance = rememberedLuminance(ui::Color::named("Color-2"), record.environment);
  EXPECT_GT(luminance, 0.3);
  EXPECT_NEAR(record.nodes[faint[0]].opacity, 0.275 - 0.2 * luminance, 1e-6);
}

TEST(WatchScreenTest, ATapOutsideEveryControlDoesNothing) {
  TestWatchApp watch(snapshotOf("T1"));
  EXPECT_FALSE(watch.screen->tap({2, 2}));
  EXPECT_TRUE(watch.haptics->played().empty());
  EXPECT_FALSE(watch.store->pushLocked());
}

TEST(WatchScreenTest, AScrolledListMovesItsRowsAndTheirTaps) {
  std::string many;
  for (int i = 1; i <= 12; ++i) many += "T" + std::to_string(i) + " ";
  TestWatchApp watch(snapshotOf(many));
  EXPECT_FALSE(watch.screen->tapRow(12)) << "below the screen";
  const double offset = watch.screen->scroll(10000);
  EXPECT_GT(offset, 0);
  EXPECT_LT(offset, 10000) << "held at the end of the list";
  ASSERT_TRUE(watch.screen->tapRow(12));
  EXPECT_TRUE(watch.store->sharable().tasks[11].isDone);
  EXPECT_EQ(watch.screen->scroll(-20000), 0);
}

TEST(WatchScreenTest, ALongDayMakesOnlyTheRowsOnScreenAndAnyRowCanBeScrolledToAndTapped) {
  std::string many;
  for (int i = 1; i <= 400; ++i) many += "T" + std::to_string(i) + " ";
  TestWatchApp watch(snapshotOf(many));
  const auto rowsMade = [&] {
    const ui::LayoutRecord& record = watch.layout();
    return std::count_if(record.nodes.begin(), record.nodes.end(), [](const ui::LayoutNode& node) {
      return node.role == "Button" && node.action.description.starts_with("toggleTask");
    });
  };
  EXPECT_LT(rowsMade(), 10);
  EXPECT_EQ(watch.screen->tapRow(300).error().message, "row 300 is scrolled off screen");
  EXPECT_EQ(watch.screen->tapRow(401).error().message, "row 401 is not on screen");
  watch.screen->scroll(1e7);
  EXPECT_LT(rowsMade(), 10);
  EXPECT_EQ(watch.screen->tapRow(1).error().message, "row 1 is scrolled off screen");
  ASSERT_TRUE(watch.screen->tapRow(400));
  EXPECT_TRUE(watch.store->sharable().tasks[399].isDone);
  EXPECT_TRUE(watch.shows("Task T400"));
}

}  // namespace
}  // namespace pellory::watchapp
