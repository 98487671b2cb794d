#include "phonewidget/provider.h"

#include <gtest/gtest.h>

#include "daymodel/snapshot_json.h"
#include "phonewidget/sample_widget_sharable.h"
#include "phonewidget/testing/test_phone.h"
#include "platform/calendar/instant_text.h"

namespace pellory::phonewidget {
namespace {

using testing::describeSnapshot;
using widgetkit::TimelineProviderContext;

constexpr const char* kSampleOnMarch5 =
    "| sample-goal-A{} sample-goal-B{2025-03-05:true} sample-goal-B{2025-03-05:true} "
    "sample-goal-B{2025-03-05:true} sample-goal-C{} sample-goal-A{} sample-goal-B{2025-03-05:true} "
    "sample-goal-B{2025-03-05:true} sample-goal-B{2025-03-05:true} sample-goal-C{} | clean";

TEST(SampleWidgetSharable, TenGoalsSixDoneTodayWithTitlesFromTheStringTable) {
  const daymodel::WidgetSharable sample = makeSampleWidgetSharable(
      "2025-03-05", [](std::string_view key) { return "«" + std::string(key) + "»"; });
  EXPECT_EQ(describeSnapshot(sample), kSampleOnMarch5);
  std::string titlesAndColours;
  for (const auto& goal : sample.goals) titlesAndColours += goal.title + " " + goal.color + "; ";
  EXPECT_EQ(
      titlesAndColours,
      "«Limit Caffeine» Color-5; «Stretch» Color-3; «Limit Caffeine long two lines title» Color-9; "
      "«Stretch» Color-7; «Limit Caffeine long two lines title» Color-4; «Yoga» Color-5; «Yoga» Color-3; "
      "«Yoga» Color-9; «Limit Caffeine» Color-7; «Stretch» Color-4; ");
  EXPECT_TRUE(sample.tasks.empty());
  EXPECT_EQ(sample.settings, daymodel::WidgetSharable::Settings{});
  for (const auto& goal : sample.goals) EXPECT_FALSE(goal.activeDays.has_value());
}

// Each case runs in a fresh extension process on a phone that stores the given value.
class ProviderTest : public ::testing::Test {
 protected:
  // Runs the requests in a child process configured for the phone and returns what they printed.
  std::string inExtensionProcess(const std::function<void(const Provider&)>& requests) {
    const testing::ChildResult child = testing::runInChildProcess([&] {
      std::ostringstream ignored;
      extensionProcess().configure(phone_.environment(ignored, std::cerr));
      requests(Provider{});
    });
    EXPECT_EQ(child.exitCode, 0) << child.failure;
    return child.output;
  }
  void store(const storage::StoredValue& value) {
    ASSERT_TRUE(storage::openAppGroupSuite(phone_.device, daymodel::build::kAppGroupID)
                    .value()
                    ->write(daymodel::kWidgetSharableDataKey, value)
                    .ok());
  }
  static void print(const SimpleEntry& entry) {
    std::cout << calendar::formatInstantToTheSecond(entry.date) << " "
              << describeSnapshot(entry.widgetSharable) << "\n";
  }

  testing::TestPhone phone_;
};

TEST_F(ProviderTest, PreviewsShowTheSampleAndEverythingElseTheStoredSnapshot) {
  daymodel::WidgetSharable stored = daymodel::WidgetSharable::empty();
  stored.tasks = {{"Call", "Color-1", "2025-03-05", true, "T1"}};
  store(storage::StoredValue::data(daymodel::encodeWidgetSharable(stored)));
  const std::string storedLine = "2025-03-05T10:00:00Z T1:done | | clean\n";
  const std::string sampleLine = std::string("2025-03-05T10:00:00Z ") + kSampleOnMarch5 + "\n";

  for (const base::WidgetFamily family :
       {base::WidgetFamily::systemSmall, base::WidgetFamily::accessoryCircular}) {
    const std::string printed = inExtensionProcess([&](const Provider& provider) {
      print(provider.placeholder(TimelineProviderContext::onPhone(family, false)));
      provider.getSnapshot(TimelineProviderContext::onPhone(family, true), print);
      provider.getSnapshot(TimelineProviderContext::onPhone(family, false), print);
      for (const bool preview : {false, true}) {
        provider.getTimeline(TimelineProviderContext::onPhone(family, preview), [](const auto& timeline) {
          std::cout << timeline.entries.size() << " entry, "
                    << widgetkit::describeReloadPolicy(timeline.policy) << ": ";
          print(timeline.entries.front());
        });
      }
    });
    EXPECT_EQ(printed, sampleLine + sampleLine + storedLine + "1 entry, atEnd: " + storedLine +
                           "1 entry, atEnd: " + storedLine)
        << base::widgetFamilyName(family);
  }
}

TEST_F(ProviderTest, NothingStoredOrAnUnreadableValueGivesTheEmptySnapshot) {
  const auto requestBoth = [](const Provider& provider) {
    const auto context = TimelineProviderContext::onPhone(base::WidgetFamily::systemMedium, false);
    provider.getSnapshot(context, print);
    provider.getTimeline(context, [](const auto& timeline) { print(timeline.entries.front()); });
  };
  const std::string empty = "2025-03-05T10:00:00Z | | clean\n";
  EXPECT_EQ(inExtensionProcess(requestBoth), empty + empty) << "nothing stored";
  store(storage::StoredValue::data("{\"tasks\": []"));
  EXPECT_EQ(inExtensionProcess(requestBoth), empty + empty) << "JSON that fails to decode";
}

TEST_F(ProviderTest, TheSampleIsMadeOnceForTheDayOfTheFirstRequest) {
  const std::string printed = inExtensionProcess([this](const Provider& provider) {
    const auto context = TimelineProviderContext::onPhone(base::WidgetFamily::systemLarge, false);
    const SimpleEntry first = provider.placeholder(context);
    phone_.clock->set(testing::march5() + std::chrono::hours(48));
    const SimpleEntry second = provider.placeholder(context);
    std::cout << calendar::formatInstantToTheSecond(second.date) << " same sample: "
              << (daymodel::encodeWidgetSharable(first.widgetSharable) ==
                          daymodel::encodeWidgetSharable(second.widgetSharable)
                      ? "yes"
                      : "no")
              << " " << (&sampleWidgetSharable() == &sampleWidgetSharable() ? "kept" : "remade") << "\n";
    print(second);
  });
  EXPECT_EQ(printed, std::string("2025-03-07T10:00:00Z same sample: yes kept\n2025-03-07T10:00:00Z ") +
                         kSampleOnMarch5 + "\n");
}

}  // namespace
}  // namespace pellory::phonewidget
