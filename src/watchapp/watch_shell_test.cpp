#include <gtest/gtest.h>

#include "watchapp/watchapp_testing.h"

namespace pellory::watchapp {
namespace {

using testing::snapshotOf;
using testing::TestWatchApp;

const std::string kRequestSharable = "message+reply {\"action\": \"requestSharable\"}";

long requestsOf(const TestWatchApp& watch) {
  const auto lines = watch.phone.lines();
  return std::count(lines.begin(), lines.end(), kRequestSharable);
}

TEST(WatchShellTest, AColdStartShowsTodayWithItsNeighboursOneSwipeAway) {
  TestWatchApp watch(snapshotOf("T1"));
  WatchRootView& root = watch.app->scene();
  EXPECT_EQ(root.selection(), 1);
  EXPECT_TRUE(watch.shows("Today"));
  EXPECT_FALSE(watch.shows("iPhone needed"));
  EXPECT_EQ(ui::findById(watch.layout(), "WatchAddButton").size(), 1u);
  EXPECT_EQ(ui::findById(watch.layout(), "close").size(), 0u);
  EXPECT_TRUE(root.swipe(-1));
  EXPECT_TRUE(watch.shows("Yesterday"));
  EXPECT_FALSE(root.swipe(-1)) << "yesterday is the first page";
  EXPECT_TRUE(root.swipe(+1));
  EXPECT_TRUE(root.swipe(+1));
  EXPECT_TRUE(watch.shows("Tomorrow"));
  EXPECT_FALSE(root.swipe(+1)) << "tomorrow is the last page";
  EXPECT_EQ(requestsOf(watch), 1) << "the launch asks once, on activation";
}

TEST(WatchShellTest, TheAddButtonNeedsAnActivatedLinkAndAReachablePhone) {
  struct Case {
    const char* name;
    std::function<void(TestWatchApp&)> wire;
    bool opensCreation;
  };
  const std::vector<Case> cases = {
      {"activated and reachable", [](TestWatchApp&) {}, true},
      {"phone not reachable", [](TestWatchApp& w) { w.pair.setReachable(false); }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TestWatchApp watch(snapshotOf("T1"));
    c.wire(watch);
    watch.clock.settle();
    ASSERT_TRUE(watch.screen->tapAdd());
    EXPECT_EQ(watch.app->scene().aiPresented(), c.opensCreation);
    EXPECT_EQ(watch.shows("iPhone needed"), !c.opensCreation);
    EXPECT_EQ(watch.app->scene().selection(), 1) << "the pages stay as they are";
    if (!c.opensCreation) {
      ASSERT_TRUE(watch.screen->alertOK());
      EXPECT_FALSE(watch.shows("iPhone needed"));
      EXPECT_FALSE(watch.app->scene().noPhoneAlertPresented());
    }
  }
}

TEST(WatchShellTest, WithoutActivationTheAddButtonShowsTheAlert) {
  TestWatchApp watch(snapshotOf("T1"));
  // A watch whose link never activated: the app's start-up found no phone link.
  runloop::ManualClock clock;
  runloop::TaskQueue main{clock};
  link::InProcessPair unpaired{clock};
  WatchRootView root({watch.store, &main, &unpaired.watch(), [] {}, watch.haptics, {}});
  root.addButtonTapped();
  EXPECT_TRUE(root.noPhoneAlertPresented());
  EXPECT_FALSE(root.aiPresented());
}

TEST(WatchShellTest, TheCreationLayerClosesBackToTheAddButtonOnTheSamePage) {
  TestWatchApp watch(snapshotOf("T1"));
  WatchRootView& root = watch.app->scene();
  std::vector<std::string> changes;
  root.onChange = [&](const WatchRootView::Change& change) {
    if (change.what.starts_with("ai.")) return;  // the creation screen's own changes
    changes.push_back(change.what + (change.animation ? " " + change.animation->description() : ""));
  };
  root.swipe(+1);
  for (int opening = 0; opening < 2; ++opening) {
    ASSERT_TRUE(watch.screen->tapAdd());
    const ui::LayoutRecord& open = watch.layout();
    EXPECT_TRUE(ui::findById(open, "WatchAddButton").empty()) << "the creation layer replaces the button";
    ASSERT_EQ(ui::findById(open, "close").size(), 1u);
    EXPECT_NE(ui::dumpText(open).find("opacity+scale(0.2, bottomTrailing)"), std::string::npos);
    const auto close = ui::findById(open, "close");
    const ui::LayoutNode& button = open.nodes[close[0]];
    ASSERT_TRUE(watch.screen->tap({button.frame.midX(), button.frame.y + button.frame.height / 2}));
    EXPECT_EQ(ui::findById(watch.layout(), "WatchAddButton").size(), 1u);
    EXPECT_EQ(root.selection(), 2);
    EXPECT_TRUE(watch.shows("Tomorrow"));
  }
  const std::string spring = "spring(response: 0.45, dampingFraction: 0.78, blendDuration: 0)";
  EXPECT_EQ(changes, (std::vector<std::string>{"selection", "aiPresented " + spring, "aiPresented " + spring,
                                               "aiPresented " + spring, "aiPresented " + spring}));
}

TEST(WatchShellTest, EachReturnToTheForegroundAsksForOneSnapshot) {
  TestWatchApp watch(snapshotOf("T1"));
  WatchRootView& root = watch.app->scene();
  const long atLaunch = requestsOf(watch);
  root.setScenePhase(ScenePhase::active);  // unchanged: nothing
  root.setScenePhase(ScenePhase::inactive);
  root.setScenePhase(ScenePhase::background);
  watch.clock.settle();
  EXPECT_EQ(requestsOf(watch), atLaunch) << "going away asks nothing";
  root.setScenePhase(ScenePhase::active);
  watch.clock.settle();
  EXPECT_EQ(requestsOf(watch), atLaunch + 1);
  root.setScenePhase(ScenePhase::background);
  root.setScenePhase(ScenePhase::active);
  watch.clock.settle();
  EXPECT_EQ(requestsOf(watch), atLaunch + 2);
}

}  // namespace
}  // namespace pellory::watchapp
