#include "watchwidget/watch_widget_provider.h"

#include <gtest/gtest.h>

#include "daymodel/build_settings.h"
#include "daymodel/day_list.h"
#include "daymodel/snapshot_json.h"
#include "platform/base/test_folder.h"
#include "platform/calendar/instant_text.h"
#include "platform/widgetkit/device_class.h"
#include "watchwidget/testing/test_watch.h"
#include "watchwidget/watch_sample_widget_sharable.h"
#include "watchwidget/watch_snapshot_loader.h"

namespace pellory::watchwidget {
namespace {

using testing::describeSnapshot;
using testing::TestWatch;

constexpr const char* kSampleOnMarch5 =
    "| watch-sample-goal-1{} watch-sample-goal-2{2025-03-05:true} | clean";

std::string describe(const WatchWidgetEntry& entry) {
  return calendar::formatInstantToTheSecond(entry.date) + " " + describeSnapshot(entry.sharable);
}

// Every request the host can make for a family, one line each.
std::string requestAll(base::WidgetFamily family) {
  const WatchWidgetProvider provider;
  std::string lines;
  const auto print = [&](const WatchWidgetEntry& entry) { lines += describe(entry) + "\n"; };
  for (const bool preview : {false, true}) {
    const auto context = widgetkit::TimelineProviderContext::onWatch(family, preview);
    const std::string mode = preview ? "preview " : "";
    lines += mode + "placeholder: " + describe(provider.placeholder(context)) + "\n";
    lines += mode + "snapshot: ";
    provider.getSnapshot(context, print);
    provider.getTimeline(context, [&](const widgetkit::Timeline<WatchWidgetEntry>& timeline) {
      lines += mode + "timeline (" + widgetkit::describeReloadPolicy(timeline.policy) + "):";
      for (const auto& entry : timeline.entries) lines += " " + describe(entry);
      lines += "\n";
    });
  }
  return lines;
}

TEST(WatchWidgetProvider, OnlyAPreviewSnapshotShowsTheSampleAndTimelinesHoldOneEntryAtEnd) {
  TestWatch& watch = TestWatch::reset();
  daymodel::WidgetSharable cached = daymodel::WidgetSharable::empty();
  cached.tasks = {{"Call", "Color-1", "2025-03-05", true, "T1"}};
  watch.stored = storage::StoredValue::data(daymodel::encodeWidgetSharable(cached));

  const std::string sample = std::string("2025-03-05T10:00:00Z ") + kSampleOnMarch5;
  const std::string stored = "2025-03-05T10:00:00Z T1:done | | clean";
  for (const base::WidgetFamily family :
       {base::WidgetFamily::accessoryCircular, base::WidgetFamily::accessoryCorner,
        base::WidgetFamily::accessoryRectangular, base::WidgetFamily::accessoryInline}) {
    EXPECT_EQ(requestAll(family), "placeholder: " + sample + "\nsnapshot: " + stored +
                                      "\ntimeline (atEnd): " + stored + "\npreview placeholder: " + sample +
                                      "\npreview snapshot: " + sample +
                                      "\npreview timeline (atEnd): " + stored + "\n")
        << base::widgetFamilyName(family);
  }
}

TEST(WatchWidgetProvider, AnUnreadableCacheGivesTheEmptySnapshot) {
  struct Case {
    const char* what;
    std::optional<storage::StoredValue> stored;
    bool suiteUnavailable;
  };
  const Case cases[] = {
      {"nothing stored", std::nullopt, false},
      {"bytes that fail to decode", storage::StoredValue::data("{\"tasks\": ["), false},
      {"a text instead of bytes",
       storage::StoredValue::text(daymodel::encodeWidgetSharable(
           daymodel::WidgetSharable{{{"Call", "Color-1", "2025-03-05", true, "T1"}}, {}, false, {}})),
       false},
      {"an app group that cannot be opened", std::nullopt, true},
  };
  const WatchWidgetProvider provider;
  const auto context =
      widgetkit::TimelineProviderContext::onWatch(base::WidgetFamily::accessoryCircular, false);
  for (const Case& c : cases) {
    TestWatch& watch = TestWatch::reset();
    watch.stored = c.stored;
    watch.suiteUnavailable = c.suiteUnavailable;
    std::string seen;
    provider.getSnapshot(context, [&](const WatchWidgetEntry& entry) { seen += describe(entry) + "; "; });
    provider.getTimeline(context, [&](const widgetkit::Timeline<WatchWidgetEntry>& timeline) {
      seen += describe(timeline.entries.at(0));
    });
    EXPECT_EQ(seen, "2025-03-05T10:00:00Z | | clean; 2025-03-05T10:00:00Z | | clean") << c.what;
  }
}

TEST(WatchWidgetProvider, AnEntryDrawnJustAfterMidnightCountsTheNewDay) {
  TestWatch& watch = TestWatch::reset();
  daymodel::WidgetSharable cached = daymodel::WidgetSharable::empty();
  cached.tasks = {{"Call", "Color-1", "2025-03-05", true, "T-wednesday"},
                  {"Pay", "Color-1", "2025-03-06", false, "T-thursday"}};
  cached.goals = {{"Run", "Color-2", {}, "G-thursday", std::set<std::int64_t>{5}}};
  cached.goals[0].doneDays.set("2025-03-06", true);
  watch.stored = storage::StoredValue::data(daymodel::encodeWidgetSharable(cached));
  watch.clock->set(calendar::Instant(std::chrono::seconds(1'741'219'199)));  // 2025-03-05T23:59:59Z
  std::optional<WatchWidgetEntry> entry;
  WatchWidgetProvider().getTimeline(
      widgetkit::TimelineProviderContext::onWatch(base::WidgetFamily::accessoryCircular, false),
      [&](const widgetkit::Timeline<WatchWidgetEntry>& timeline) { entry = timeline.entries.at(0); });
  ASSERT_TRUE(entry);
  EXPECT_EQ(daymodel::todayProgress(entry->sharable, *watch.calendar), (daymodel::DayProgress{1, 1}));
  watch.clock->set(calendar::Instant(std::chrono::seconds(1'741'219'201)));  // two seconds later
  EXPECT_EQ(daymodel::todayProgress(entry->sharable, *watch.calendar), (daymodel::DayProgress{1, 2}))
      << "the entry holds tomorrow's list too: " << describeSnapshot(entry->sharable);
}

TEST(WatchSnapshotLoader, ReadsWhatTheWatchAppCachedInItsAppGroupAndCreatesNothing) {
  const base::TestFolder folder;
  const storage::Device watch(base::DeviceKind::Watch, folder.path() / "watch");
  const widgetkit::SuiteOpener openSuite = watchWidgetProcess().defaults().openSuite;
  const daymodel::KeptDays days{{daymodel::DayNames("2025-03-05", {"2025-03-05"})}, {4}};

  EXPECT_EQ(describeSnapshot(loadWatchWidgetSharable(watch, openSuite, days)), "| | clean");
  EXPECT_FALSE(std::filesystem::exists(watch.appGroupFolder(daymodel::build::kAppGroupID)))
      << "a reader made the suite";

  daymodel::WidgetSharable cached = daymodel::WidgetSharable::empty();
  cached.goals = {{"Walk", "Color-2", {}, "G1", std::nullopt}};
  cached.goals[0].doneDays.set("2025-03-05", true);
  ASSERT_TRUE(storage::openAppGroupSuite(watch, daymodel::build::kAppGroupID)
                  .value()
                  ->write(daymodel::kWidgetSharableDataKey,
                          storage::StoredValue::data(daymodel::encodeWidgetSharable(cached)))
                  .ok());
  EXPECT_EQ(describeSnapshot(loadWatchWidgetSharable(watch, openSuite, days)),
            "| G1{2025-03-05:true} | clean");
}

TEST(WatchSampleWidgetSharable, TwoGoalsOneDoneTodayWithTitlesFromTheStringTable) {
  const daymodel::WidgetSharable sample = makeWatchSampleWidgetSharable(
      "2025-03-05", [](std::string_view key) { return "«" + std::string(key) + "»"; });
  EXPECT_EQ(describeSnapshot(sample), kSampleOnMarch5);
  ASSERT_EQ(sample.goals.size(), 2u);
  EXPECT_EQ(sample.goals[0].title + " " + sample.goals[0].color + ", " + sample.goals[1].title + " " +
                sample.goals[1].color,
            "«Limit Caffeine» Color-5, «Stretch» Color-4");
  for (const auto& goal : sample.goals) EXPECT_FALSE(goal.activeDays.has_value());
  EXPECT_FALSE(sample.needUpdateCoredata);
  EXPECT_EQ(sample.settings, daymodel::WidgetSharable::Settings{});
}

TEST(WatchSampleWidgetSharable, IsMadeOnceForTheDayOfTheFirstRequest) {
  TestWatch& watch = TestWatch::reset();
  const WatchWidgetProvider provider;
  const auto context = widgetkit::TimelineProviderContext::onWatch(base::WidgetFamily::accessoryInline, true);
  const WatchWidgetEntry first = provider.placeholder(context);
  watch.clock->set(testing::march5() + std::chrono::hours(48));
  const WatchWidgetEntry later = provider.placeholder(context);
  EXPECT_EQ(describe(later), std::string("2025-03-07T10:00:00Z ") + kSampleOnMarch5);
  EXPECT_EQ(describeSnapshot(first.sharable), describeSnapshot(later.sharable));
  EXPECT_EQ(&watchSampleWidgetSharable(), &watchSampleWidgetSharable());
}

}  // namespace
}  // namespace pellory::watchwidget
