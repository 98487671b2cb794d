#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "phonewidget/circular_widget_view.h"
#include "phonewidget/header_date_texts.h"
#include "phonewidget/testing/view_host.h"
#include "platform/ui/hit_test.h"
#include "platform/ui/inspect.h"

namespace pellory::phonewidget {
namespace {

using testing::openGoals;
using testing::shownItems;
using testing::snapshotOfDay;
using testing::tapTargets;
using testing::texts;
using testing::ViewHost;
using enum base::WidgetFamily;

constexpr const char* kPlain = kHomeScreenWidgetKind;
constexpr const char* kMultiline = kHomeScreenWidgetMultilineKind;

// The four header texts: date, progress, weekday, caption.
std::string header(const ui::LayoutRecord& record) {
  const std::vector<std::string> all = texts(record);
  std::string out;
  for (std::size_t i = 0; i < 4 && i < all.size(); ++i) out += (i == 0 ? "" : " | ") + all[i];
  return out;
}

struct HeaderCase {
  std::vector<std::string> languages;
  const char* kind;
  base::WidgetFamily family;
  const char* dayText;
  const char* expected;
};

TEST(HomeScreenWidgetHeader, ShowsTheDateAndDoneOutOfTotalOrZeroInThePreferredLanguage) {
  const HeaderCase cases[] = {
      {{"en"}, kPlain, systemSmall, "G1+ G2 G3+ T1 T2", "5 Mar | 2 out of 5 | Wednesday | today"},
      {{"en"},
       kPlain,
       systemMedium,
       "G1+ G2 G3+ T1 T2",
       "5 March | 2 out of 5 | Wednesday | completed today"},
      {{"en"}, kMultiline, systemLarge, "T1+", "5 March | 1 out of 1 | Wednesday | completed today"},
      {{"en"}, kPlain, systemLarge, "", "5 March | 0 | Wednesday | completed today"},
      {{"de-DE", "en"}, kPlain, systemSmall, "G1+ G2", "5 Mär | 1 von 2 | Mittwoch | heute"},
      {{"de"}, kMultiline, systemMedium, "G1+ G2", "5 März | 1 von 2 | Mittwoch | heute erledigt"},
      {{}, kPlain, systemSmall, "G1", "5 Mar | 0 out of 1 | Wednesday | today"},
  };
  for (const HeaderCase& c : cases) {
    ViewHost host;
    host.settings.preferredLanguages = c.languages;
    EXPECT_EQ(header(host.layout(c.kind, c.family, snapshotOfDay(c.dayText))), c.expected)
        << c.kind << " " << c.dayText;
  }
}

TEST(HomeScreenWidgetHeader, MonthNamesAreCutToThreeCharactersNeverBytes) {
  EXPECT_EQ(shortMonthName("December"), "Dec");
  EXPECT_EQ(shortMonthName("März"), "Mär");
  EXPECT_EQ(shortMonthName("Mai"), "Mai");
  EXPECT_EQ(shortMonthName("Ma"), "Ma");
  EXPECT_EQ(shortMonthName("يناير"), "ينا");
}

TEST(HomeScreenWidgetHeader, DateTextsFollowTheTimeZoneAndTheLanguage) {
  // 23:30 UTC on Wednesday is already Thursday in Berlin.
  const calendar::Instant lateEvening = testing::march5() + std::chrono::minutes(13 * 60 + 30);
  EXPECT_EQ(headerDateTexts(lateEvening, "UTC", {"en"}), (HeaderDateTexts{"5", "March", "Wednesday"}));
  EXPECT_EQ(headerDateTexts(lateEvening, "Europe/Berlin", {"de_DE.UTF-8"}),
            (HeaderDateTexts{"6", "März", "Donnerstag"}));
  // Saturday, the last weekday number, has a name too.
  EXPECT_EQ(headerDateTexts(lateEvening + std::chrono::hours(72), "UTC", {"fr"}).weekdayName, "samedi");
}

TEST(HomeScreenWidgetContent, AnEmptyDayShowsTheGrayRectangleWithItsMessage) {
  for (const char* kind : {kPlain, kMultiline}) {
    for (const base::WidgetFamily family : {systemSmall, systemMedium, systemLarge}) {
      ViewHost host;
      const ui::LayoutRecord record = host.layout(kind, family, snapshotOfDay(""));
      ASSERT_EQ(ui::findByText(record, "There are no active goals today").size(), 1u) << kind;
      EXPECT_EQ(shownItems(record), "");
      const ui::Environment environment = host.host().environment(family);
      const std::string gray = ui::hexString(ui::Color::gray().opacity(0.35).resolve(environment));
      bool grayRectangle = false;
      for (const ui::LayoutNode& node : record.nodes)
        grayRectangle |= node.attributes.contains("fill") && node.attributes.at("fill") == gray;
      EXPECT_TRUE(grayRectangle) << ui::dumpText(record);
    }
  }
}

TEST(HomeScreenWidgetContent, HidingEveryCompletedItemStillCountsThemButShowsTheEmptyState) {
  ViewHost host;
  const ui::LayoutRecord record = host.layout(
      kPlain, systemMedium, snapshotOfDay("G1+ T2+", {.completedToBottom = true, .hideCompleted = true}));
  EXPECT_EQ(header(record), "5 March | 2 out of 2 | Wednesday | completed today");
  EXPECT_EQ(ui::findByText(record, "There are no active goals today").size(), 1u);
}

TEST(HomeScreenWidgetContent, CompletedItemsMoveToTheBottomOrDisappearAsTheSettingsSay) {
  struct Case {
    daymodel::WidgetSharable::Settings settings;
    const char* expected;
  };
  const Case cases[] = {
      {{.completedToBottom = true, .hideCompleted = false}, "G2 G4 T5 G1 G3"},
      {{.completedToBottom = false, .hideCompleted = false}, "T5 G1 G2 G3 G4"},
      {{.completedToBottom = true, .hideCompleted = true}, "G2 G4"},
      {{.completedToBottom = false, .hideCompleted = true}, "G2 G4"},
  };
  for (const Case& c : cases) {
    ViewHost host;
    // Tasks come before goals in today's list; T5 is done.
    const daymodel::WidgetSharable snapshot = snapshotOfDay("G1+ G2 G3+ G4 T5+", c.settings);
    EXPECT_EQ(shownItems(host.layout(kMultiline, systemLarge, snapshot)), c.expected);
  }
}

// Rectangles that keep an empty row or column's share: drawn, but at the given near-zero opacity.
int placeholders(const ui::LayoutRecord& record, double opacity) {
  int count = 0;
  for (const ui::LayoutNode& node : record.nodes)
    count += node.role == "Rectangle" && node.opacity == opacity;
  return count;
}

TEST(HomeScreenWidgetContent, EachFamilyShowsItsShareOfItemsAndKeepsEmptyRowsAndColumnsInPlace) {
  struct Case {
    const char* kind;
    base::WidgetFamily family;
    int items;
    const char* expected;
    int rowPlaceholders;     // opacity 1e-19
    int columnPlaceholders;  // opacity 1e-12
  };
  const Case cases[] = {
      {kPlain, systemSmall, 3, "G1", 0, 0},
      {kPlain, systemMedium, 5, "G1 G2 G3", 0, 0},
      {kPlain, systemLarge, 10, "G1 G2 G3 G4 G5 G6 G7 G8 G9", 0, 0},
      {kPlain, systemLarge, 5, "G1 G2 G3 G4 G5", 1, 0},
      {kPlain, systemLarge, 2, "G1 G2", 2, 0},
      {kMultiline, systemSmall, 5, "G1 G2 G3", 0, 0},
      {kMultiline, systemMedium, 7, "G1 G2 G3 G4 G5 G6", 0, 0},
      {kMultiline, systemMedium, 3, "G1 G2 G3", 0, 1},
      {kMultiline, systemLarge, 13, "G1 G2 G3 G4 G5 G6 G7 G8 G9 G10 G11 G12", 0, 0},
      {kMultiline, systemLarge, 6, "G1 G2 G3 G4 G5 G6", 0, 1},
  };
  for (const Case& c : cases) {
    ViewHost host;
    const ui::LayoutRecord record = host.layout(c.kind, c.family, snapshotOfDay(openGoals(c.items)));
    EXPECT_EQ(shownItems(record), c.expected) << c.kind << " " << c.items;
    EXPECT_EQ(placeholders(record, 1e-19), c.rowPlaceholders) << c.kind << " " << c.items;
    EXPECT_EQ(placeholders(record, 1e-12), c.columnPlaceholders) << c.kind << " " << c.items;
  }
}

ui::Rect frameOfText(const ui::LayoutRecord& record, std::string_view text) {
  const std::vector<int> found = ui::findByText(record, text);
  return found.empty() ? ui::Rect{} : record.nodes[static_cast<std::size_t>(found.front())].frame;
}

TEST(HomeScreenWidgetContent, FourItemsInTheMediumListFillTheFirstColumnAndStartTheSecond) {
  ViewHost host;
  const ui::LayoutRecord record = host.layout(kMultiline, systemMedium, snapshotOfDay(openGoals(4)));
  const double first = frameOfText(record, "G1").x;
  EXPECT_EQ(frameOfText(record, "G2").x, first);
  EXPECT_EQ(frameOfText(record, "G3").x, first);
  EXPECT_GT(frameOfText(record, "G4").x, 364 / 2.0);
  EXPECT_EQ(frameOfText(record, "G4").y, frameOfText(record, "G1").y);
}

TEST(HomeScreenWidgetContent, TheLargeWidgetsTilesLeaveTheSameGapDownAsAcross) {
  ViewHost host;
  const ui::LayoutRecord record = host.layout(kPlain, systemLarge, snapshotOfDay(openGoals(9)));
  std::vector<ui::Rect> cards;  // row by row
  for (const ui::LayoutNode& node : record.nodes) {
    if (node.role == "ZStack" && node.layer == "background") cards.push_back(node.frame);
  }
  ASSERT_EQ(cards.size(), 9u);
  const double across = cards[1].x - cards[0].maxX();
  const double down = cards[3].y - cards[0].maxY();
  EXPECT_NEAR(across, 8, 1e-9);
  EXPECT_NEAR(down, across, 1e-9) << "the rows stand as far apart as the tiles in a row";
}

TEST(HomeScreenWidgetContent, OnlyFullColourRenderingDrawsTheWidgetBackgroundColour) {
  for (const auto mode : {base::WidgetRenderingMode::fullColor, base::WidgetRenderingMode::accented,
                          base::WidgetRenderingMode::vibrant}) {
    ViewHost host;
    host.settings.renderingMode = mode;
    const ui::LayoutRecord record = host.layout(kPlain, systemSmall, snapshotOfDay("G1"));
    ui::Environment fullColour = host.host().environment(systemSmall);
    const std::string widgetBackground =
        ui::hexString(ui::Color::named("WidgetBackground").resolve(fullColour));
    std::vector<std::string> backgrounds;
    for (const ui::LayoutNode& node : record.nodes) {
      if (node.layer == "background" && node.attributes.contains("fill"))
        backgrounds.push_back(node.attributes.at("fill"));
    }
    const bool drawn = std::ranges::find(backgrounds, widgetBackground) != backgrounds.end();
    EXPECT_EQ(drawn, mode == base::WidgetRenderingMode::fullColor) << base::widgetRenderingModeName(mode);
  }
}

TEST(HomeScreenWidgetTaps, EveryShownItemToggleFromPlatform17AndNothingIsTappableBefore) {
  struct Case {
    ui::PlatformVersion version;
    const char* kind;
    base::WidgetFamily family;
    std::vector<std::string> expected;
  };
  const std::vector<std::string> all = {
      "UpdateTaskIntent coreDataObjectID=T4", "UpdateGoalIntent coreDataObjectID=G1",
      "UpdateGoalIntent coreDataObjectID=G2", "UpdateGoalIntent coreDataObjectID=G3"};
  const Case cases[] = {
      {{16, 4}, kPlain, systemLarge, {}},
      {{16, 4}, kMultiline, systemLarge, {}},
      {{17, 0}, kPlain, systemLarge, all},
      {{17, 0}, kMultiline, systemLarge, all},
      {{18, 0}, kPlain, systemSmall, {all.front()}},
  };
  for (const Case& c : cases) {
    ViewHost host;
    host.settings.platformVersion = c.version;
    EXPECT_EQ(tapTargets(host.layout(c.kind, c.family, snapshotOfDay("G1 G2 G3 T4"))), c.expected)
        << c.kind << " " << widgetkit::platformVersionText(c.version);
  }
}

// The centre of the n-th circle of the tree (the done-indicators, in display order).
ui::Point centreOfIndicator(const ui::LayoutRecord& record, std::size_t n) {
  const std::vector<int> circles = ui::findByRole(record, "Circle");
  const ui::Rect frame = record.nodes[static_cast<std::size_t>(circles.at(n))].frame;
  return {frame.midX(), frame.midY()};
}

std::string actionAtPoint(const ui::LayoutRecord& record, ui::Point point) {
  const std::optional<ui::Action> action = widgetkit::actionAt(record, point);
  return action ? action->description : "nothing";
}

TEST(HomeScreenWidgetTaps, ATapOnATileIndicatorOrAnywhereOnARowRunsThatItemsIntent) {
  ViewHost host;
  const daymodel::WidgetSharable snapshot = snapshotOfDay("G1 G2 T3 G4 G5 G6 G7 G8");
  const ui::LayoutRecord tiles = host.layout(kPlain, systemMedium, snapshot);
  EXPECT_EQ(actionAtPoint(tiles, centreOfIndicator(tiles, 1)), "UpdateGoalIntent coreDataObjectID=G1");
  EXPECT_EQ(actionAtPoint(tiles, centreOfIndicator(tiles, 0)), "UpdateTaskIntent coreDataObjectID=T3");
  // The title of a tile is outside its button; so is the header.
  const ui::Rect title = frameOfText(tiles, "G2");
  EXPECT_EQ(actionAtPoint(tiles, {title.midX(), title.midY()}), "nothing");
  EXPECT_EQ(actionAtPoint(tiles, {20, 12}), "nothing");

  const ui::LayoutRecord rows = host.layout(kMultiline, systemLarge, snapshot);
  const ui::Rect row = frameOfText(rows, "G7");
  EXPECT_EQ(actionAtPoint(rows, {row.midX(), row.midY()}), "UpdateGoalIntent coreDataObjectID=G7");
  EXPECT_EQ(actionAtPoint(rows, centreOfIndicator(rows, 0)), "UpdateTaskIntent coreDataObjectID=T3");
}

TEST(HomeScreenWidgetTaps, DoneIndicatorsAreFilledWithTheItemColourOnlyWhenDoneToday) {
  ViewHost host;
  const ui::LayoutRecord record =
      host.layout(kMultiline, systemSmall, snapshotOfDay("G1+ G2", {.completedToBottom = false}));
  const ui::Environment environment = host.host().environment(systemSmall);
  const std::vector<int> circles = ui::findByRole(record, "Circle");
  ASSERT_EQ(circles.size(), 2u);
  EXPECT_EQ(record.nodes[circles[0]].attributes.at("fill"),
            ui::hexString(ui::Color::named("Color-2").resolve(environment)));
  EXPECT_EQ(record.nodes[circles[1]].attributes.at("fill"),
            ui::hexString(ui::Color::named("TransparentGrayBackground").resolve(environment)));
}

// Accessory views.

// The gauge's layers: each arc with its trim and opacity, the checkmark's opacity, the count.
std::string gauge(const ui::LayoutRecord& record) {
  std::string out;
  const auto opacity = [](double value) {
    char text[16];
    std::snprintf(text, sizeof text, "@%g", value);
    return std::string(text);
  };
  for (const ui::LayoutNode& node : record.nodes) {
    if (node.role.starts_with("Circle")) out += node.role + opacity(node.opacity) + " ";
    if (node.role == "Image") out += node.text + opacity(node.opacity) + " ";
    if (node.role == "Text") out += node.text;
  }
  return out;
}

TEST(CircularWidgetView, TheRingTheCheckmarkAndTheCountFollowTodaysProgress) {
  struct Case {
    const char* dayText;
    daymodel::WidgetSharable::Settings settings;
    const char* expected;
  };
  const Case cases[] = {
      {"", {}, "Circle trim(0.1…0.9)@0.35 Circle trim(0.1…0.9)@1 checkmark@1 -"},
      {"G1+ G2+ G3+ G4 G5", {}, "Circle trim(0.1…0.9)@0.35 Circle trim(0.1…0.58)@1 checkmark@0.5 3 / 5"},
      {"G1+ G2+ G3+ G4 G5",
       {.completedToBottom = true, .hideCompleted = true},
       "Circle trim(0.1…0.9)@0.35 Circle trim(0.1…0.58)@1 checkmark@0.5 3 / 5"},
      {"G1+ T2+", {}, "Circle trim(0.1…0.9)@0.35 Circle trim(0.1…0.9)@1 checkmark@1 2 / 2"},
      {"G1 G2", {}, "Circle trim(0.1…0.9)@0.35 Circle trim(0.1…0.1)@1 checkmark@0.5 0 / 2"},
  };
  for (const Case& c : cases) {
    ViewHost host;
    EXPECT_EQ(gauge(host.layout(kPlain, accessoryCircular, snapshotOfDay(c.dayText, c.settings))), c.expected)
        << c.dayText;
  }
}

TEST(CircularWidgetView, TheRingOpensAtTwelveOClockAndTheCheckmarkSitsInItsGap) {
  ViewHost host;
  const ui::LayoutRecord record = host.layout(kPlain, accessoryCircular, snapshotOfDay("G1"));
  const std::string dump = ui::dumpText(record);
  // A quarter turn anticlockwise about the centre of the 76-point area, inset by 3.
  EXPECT_THAT(dump, ::testing::HasSubstr("ZStack [3,3 70x70] transform=[0 -1 1 0 0 76]"));
  EXPECT_THAT(dump, ::testing::HasSubstr(
                        "Image \"checkmark\" [31,32.5 14x11] opacity=0.5 transform=[1 0 0 1 0 -23.5]"));
  EXPECT_THAT(dump, ::testing::HasSubstr("lineWidth=5.5"));
}

std::string rectangularRows(const ui::LayoutRecord& record) {
  std::string out;
  for (const ui::LayoutNode& node : record.nodes) {
    if (node.role != "Text") continue;
    out +=
        (out.empty() ? "" : " ") + node.text + (node.attributes.contains("strikethrough") ? "(struck)" : "");
  }
  return out;
}

TEST(RectangleidgetView, ListsTheFirstThreeDisplayItemsStrikingThroughTheCompletedOnes) {
  struct Case {
    const char* dayText;
    daymodel::WidgetSharable::Settings settings;
    const char* expected;
  };
  const Case cases[] = {
      {"G1+ G2 G3 G4", {}, "G2 G3 G4"},
      {"G1+ G2+ G3", {}, "G3 G1(struck) ✓ G2(struck) ✓"},
      {"G1+ G2+ G3", {.completedToBottom = false}, "G1(struck) ✓ G2(struck) ✓ G3"},
      {"G1+ G2 G3+ G4 G5", {.completedToBottom = true, .hideCompleted = true}, "G2 G4 G5"},
      {"", {}, "There are no active goals today"},
  };
  for (const Case& c : cases) {
    ViewHost host;
    EXPECT_EQ(
        rectangularRows(host.layout(kPlain, accessoryRectangular, snapshotOfDay(c.dayText, c.settings))),
        c.expected)
        << c.dayText;
  }
}

TEST(AccessoryWidgetViews, NothingOnTheLockScreenIsTappable) {
  for (const base::WidgetFamily family : {accessoryCircular, accessoryRectangular}) {
    ViewHost host;
    EXPECT_TRUE(tapTargets(host.layout(kPlain, family, snapshotOfDay("G1 G2 T3"))).empty());
  }
}

}  // namespace
}  // namespace pellory::phonewidget
