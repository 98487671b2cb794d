// What a screen reader reads of the watch app's screens, in English and in Arabic.
#include <gtest/gtest.h>

#include "platform/ui/accessibility_elements.h"
#include "watchapp/watchapp_testing.h"

namespace pellory::watchapp {
namespace {

using testing::snapshotOf;
using testing::TestWatchApp;

std::string spoken(TestWatchApp& watch) {
  return ui::dumpAccessibility(ui::accessibilityElements(watch.layout()), {.frames = false});
}

// Today: a done task, an open one and a goal done today; tomorrow: a task and a goal of every day.
const char* const kDays = "T1+ T2 T3@2025-03-06 G1{2025-03-05}";

TEST(WatchAccessibility, EachPageReadsItsTitleItsCountAndItsRowsWithTheirState) {
  struct Page {
    const char* language;
    int swipe;  // from today
    const char* elements;
  };
  const Page pages[] = {
      {"en", 0,
       "\"Today\" traits=header,staticText\n"
       "\"2 out of 3 done\" traits=staticText\n"
       "\"Task T2\" traits=button value=\"Not done\" actions=\"toggleTask T2\"\n"
       "\"Task T1\" traits=button value=\"Done\" actions=\"toggleTask T1\"\n"
       "\"Goal G1\" traits=button value=\"Done\" actions=\"toggleGoal G1\"\n"
       "\"Add\" traits=button actions=\"WatchAddButton\"\n"},
      {"en", +1,
       "\"Tomorrow\" traits=header,staticText\n"
       "\"0 out of 2 done\" traits=staticText\n"
       "\"Task T3\" traits=button value=\"Not done\" actions=\"toggleTask T3\"\n"
       "\"Goal G1\" traits=button value=\"Not done\" hint=\"Cannot be ticked ahead\" actions=\"refuse G1\"\n"
       "\"Add\" traits=button actions=\"WatchAddButton\"\n"},
      {"ar", -1,
       "\"أمس\" traits=header,staticText\n"
       "\"0 من 1 مُنجز\" traits=staticText\n"
       "\"Goal G1\" traits=button value=\"غير مُنجز\" actions=\"toggleGoal G1\"\n"
       "\"إضافة\" traits=button actions=\"WatchAddButton\"\n"},
      {"ar", +1,
       "\"غدًا\" traits=header,staticText\n"
       "\"0 من 2 مُنجز\" traits=staticText\n"
       "\"Task T3\" traits=button value=\"غير مُنجز\" actions=\"toggleTask T3\"\n"
       "\"Goal G1\" traits=button value=\"غير مُنجز\" hint=\"لا يمكن إنجازه مسبقًا\" actions=\"refuse G1\"\n"
       "\"إضافة\" traits=button actions=\"WatchAddButton\"\n"},
  };
  for (const Page& page : pages) {
    TestWatchApp watch(snapshotOf(kDays), page.language);
    if (page.swipe != 0) {
      ASSERT_TRUE(watch.app->scene().swipe(page.swipe));
    }
    EXPECT_EQ(spoken(watch), page.elements) << page.language << " " << page.swipe;
  }
}

TEST(WatchAccessibility, AnEmptyPageReadsItsWordsButNotItsSeal) {
  TestWatchApp watch(snapshotOf(""));
  EXPECT_EQ(spoken(watch),
            "\"Today\" traits=header,staticText\n"
            "\"Nothing planned\" traits=staticText\n"
            "\"Add\" traits=button actions=\"WatchAddButton\"\n");
}

// A screen reader's activation of a row is the wearer's tap there: the item is ticked.
TEST(WatchAccessibility, ActivatingARowTicksItsItemThroughTheHitTest) {
  TestWatchApp watch(snapshotOf("T1 T2"));
  const std::vector<ui::AccessibilityElement> elements = ui::accessibilityElements(watch.layout());
  const auto row =
      std::find_if(elements.begin(), elements.end(),
                   [](const ui::AccessibilityElement& element) { return element.label == "Task T2"; });
  ASSERT_NE(row, elements.end()) << ui::dumpAccessibility(elements);
  EXPECT_TRUE(ui::activate(watch.layout(), *row));
  EXPECT_NE(spoken(watch).find("\"Task T2\" traits=button value=\"Done\""), std::string::npos)
      << spoken(watch);
}

TEST(WatchAccessibility, WhileTheCreationScreenIsShownOnlyItIsRead) {
  for (const char* language : {"en", "ar"}) {
    TestWatchApp watch(snapshotOf(kDays), language);
    ASSERT_TRUE(watch.screen->tapAdd());
    ASSERT_TRUE(watch.app->scene().aiPresented());
    const std::string elements = spoken(watch);
    const std::string first = elements.substr(0, elements.find('\n'));
    EXPECT_EQ(first, std::string(language) == "en" ? "\"Pellory AI\" traits=header,staticText"
                                                   : "\"Pellory الذكاء الاصطناعي\" traits=header,staticText")
        << elements;
    EXPECT_NE(elements.find(std::string(language) == "en" ? "\"Close\" traits=button actions=\"close\""
                                                          : "\"إغلاق\" traits=button actions=\"close\""),
              std::string::npos)
        << elements;
    for (const char* under : {"Task T2", "WatchAddButton", "Sparkles"}) {
      EXPECT_EQ(elements.find(under), std::string::npos) << under << " is read under the screen:\n"
                                                         << elements;
    }
  }
}

TEST(WatchAccessibility, TheNoPhoneAlertIsAllThatIsRead) {
  TestWatchApp watch(snapshotOf(kDays));
  watch.pair.setReachable(false);
  watch.clock.settle();
  ASSERT_TRUE(watch.screen->tapAdd());
  EXPECT_EQ(spoken(watch),
            "\"iPhone needed\" traits=header,staticText\n"
            "\"OK\" traits=button actions=\"alert OK\"\n");
}

}  // namespace
}  // namespace pellory::watchapp
