#include "phoneapp/phone_data_store.h"

#include <gtest/gtest.h>

#include "phoneapp/reconciliation.h"
#include "phoneapp/snapshot_import.h"
#include "phoneapp/testing/phone_test_rig.h"

namespace pellory::phoneapp {
namespace {

using testing::PhoneTestRig;

constexpr const char* kToday = "2027-03-03";

// "Buy milk done | Read 2027-03-03" — tasks with their state, goals with their done days.
std::string summary(const daymodel::WidgetSharable& snapshot) {
  std::string text;
  for (const auto& task : snapshot.tasks) {
    text += (text.empty() ? "" : " | ") + task.title + (task.isDone ? " done" : " open");
  }
  for (const auto& goal : snapshot.goals) {
    text += (text.empty() ? "" : " | ") + goal.title;
    goal.doneDays.forEach([&](std::string_view key, bool done) {
      if (done) text += " " + std::string(key);
    });
  }
  return text + (snapshot.needUpdateCoredata ? " (marked)" : "");
}
std::string summary(const base::Result<daymodel::WidgetSharable>& stored) {
  return stored ? summary(*stored) : "unreadable: " + stored.error().message;
}

// A widget tap on the stored snapshot (see PhoneTestRig::tap); one that cannot be made fails the test.
void tap(PhoneTestRig& rig, const std::function<void(daymodel::WidgetSharable&)>& change) {
  const base::Status tapped = rig.tap(change);
  EXPECT_TRUE(tapped) << tapped.error().message;
}

// The snapshot as JSON, or why it does not read.
std::string written(const base::Result<daymodel::WidgetSharable>& snapshot) {
  return snapshot ? daymodel::encodeWidgetSharable(*snapshot) : "unreadable: " + snapshot.error().message;
}

TEST(PhoneDataStore, PublishesTheWholeSnapshotAfterEveryChangeAndAnnouncesOnlyChanges) {
  PhoneTestRig rig;
  rig.addTask("Buy milk");
  rig.addGoal("Read");
  const auto stored = rig.stored();
  ASSERT_EQ(summary(stored), "Buy milk open | Read");
  EXPECT_EQ(written(stored), written(rig.published()));
  EXPECT_EQ(stored->tasks[0].completionDayString, kToday);
  EXPECT_EQ(rig.widgetReloads, 2);
  ASSERT_TRUE(rig.data->commit());
  EXPECT_EQ(rig.widgetReloads, 2) << "nothing changed, nothing announced";
}

TEST(PhoneDataStore, KeepsTheStoredSettings) {
  PhoneTestRig rig;
  rig.addTask("Buy milk");
  tap(rig, [](daymodel::WidgetSharable& s) { s.settings = {false, true}; });
  ASSERT_TRUE(rig.data->commit());
  const auto stored = rig.stored();
  ASSERT_TRUE(stored) << stored.error().message;
  EXPECT_EQ(stored->settings, (daymodel::WidgetSharable::Settings{false, true}));
}

struct TakeOverCase {
  const char* name;
  std::function<void(PhoneTestRig&, const std::string& task, const std::string& goal)> act;
  const char* records;
};

class TakeOver : public ::testing::TestWithParam<TakeOverCase> {};

TEST_P(TakeOver, BringsTheRecordsUpToDateAndClearsTheMark) {
  PhoneTestRig rig;
  std::string task = rig.addTask("Buy milk");
  std::string goal = rig.addGoal("Read");
  GetParam().act(rig, task, goal);
  EXPECT_EQ(summary(rig.published()), GetParam().records);
  EXPECT_EQ(written(rig.stored()), written(rig.published())) << "republished, mark cleared";
}

INSTANTIATE_TEST_SUITE_P(
    Rows, TakeOver,
    ::testing::Values(
        TakeOverCase{"TappedTask",
                     [](PhoneTestRig& rig, const std::string&, const std::string&) {
                       tap(rig, [](daymodel::WidgetSharable& s) { s.tasks[0].isDone = true; });
                       ASSERT_TRUE(rig.data->commit());
                     },
                     "Buy milk done | Read"},
        TakeOverCase{"TappedGoalTwiceEndsUndone",
                     [](PhoneTestRig& rig, const std::string&, const std::string& goal) {
                       ASSERT_TRUE(rig.data->commit(
                           [&](PhoneRecords& r) { return r.setGoalDone(goal, kToday, true); }));
                       tap(rig, [](daymodel::WidgetSharable& s) { s.goals[0].doneDays.set(kToday, false); });
                       ASSERT_TRUE(rig.data->commit());
                     },
                     "Buy milk open | Read"},
        TakeOverCase{"TapThenPhoneToggleOfTheSameTaskAppliesBoth",
                     [](PhoneTestRig& rig, const std::string& task, const std::string&) {
                       tap(rig, [](daymodel::WidgetSharable& s) { s.tasks[0].isDone = true; });
                       auto published = rig.data->commit([&](PhoneRecords& r) { return r.toggleTask(task); });
                       ASSERT_TRUE(published);
                       EXPECT_EQ(published->takenOver, std::vector<std::string>{"1 change from the widgets"});
                     },
                     "Buy milk open | Read"},
        TakeOverCase{"TapThenPhoneChangeOfAnotherItemKeepsBoth",
                     [](PhoneTestRig& rig, const std::string&, const std::string& goal) {
                       tap(rig, [](daymodel::WidgetSharable& s) { s.tasks[0].isDone = true; });
                       ASSERT_TRUE(
                           rig.data->commit([&](PhoneRecords& r) { return r.toggleGoalDay(goal, kToday); }));
                     },
                     "Buy milk done | Read 2027-03-03"},
        TakeOverCase{
            "TapOnAnItemThePhoneNoLongerHasIsSkipped",
            [](PhoneTestRig& rig, const std::string&, const std::string&) {
              tap(rig, [](daymodel::WidgetSharable& s) {
                s.tasks.push_back({"Gone", "Color-3", kToday, true, "x-coredata://elsewhere/TaskEntity/p9"});
              });
              ASSERT_TRUE(rig.data->commit());
            },
            "Buy milk open | Read"},
        TakeOverCase{"UnmarkedSnapshotIsNotTakenOver",
                     [](PhoneTestRig& rig, const std::string&, const std::string&) {
                       auto other = rig.stored();
                       ASSERT_TRUE(other) << other.error().message;
                       other->tasks[0].isDone = true;
                       (void)rig.appGroup.write(
                           daymodel::kWidgetSharableDataKey,
                           storage::StoredValue::data(daymodel::encodeWidgetSharable(*other)));
                       ASSERT_TRUE(rig.data->commit());
                     },
                     "Buy milk open | Read"},
        TakeOverCase{"UnreadableStoredValueIsReplaced",
                     [](PhoneTestRig& rig, const std::string&, const std::string&) {
                       (void)rig.appGroup.write(daymodel::kWidgetSharableDataKey,
                                                storage::StoredValue::data("{\"tasks\": 3"));
                       ASSERT_TRUE(rig.data->commit());
                     },
                     "Buy milk open | Read"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PhoneDataStore, TakingOverYearsOfTapsIsOneLineAndLeavesEveryDayAsTheSnapshotHasIt) {
  PhoneTestRig rig;
  const std::string task = rig.addTask("Buy milk");
  const std::string read = rig.addGoal("Read");
  const std::string run = rig.addGoal("Run");
  ASSERT_TRUE(rig.data->commit([&](PhoneRecords& r) { return r.setGoalDone(run, "2027-03-01", true); }));
  std::vector<std::string> keys;
  for (int day = 0; day < 1500; ++day)
    keys.push_back(rig.calendar.dayKey(rig.calendar.addingDays(rig.calendar.now(), -day)));
  tap(rig, [&](daymodel::WidgetSharable& s) {
    s.tasks[0].isDone = true;
    for (const std::string& key : keys) s.goals[0].doneDays.set(key, true);
    s.goals[1].doneDays.set("2027-03-01", false);
    s.goals[1].doneDays.set("2027-03-02", true);
  });
  auto published = rig.data->commit();
  ASSERT_TRUE(published);
  EXPECT_EQ(published->takenOver, std::vector<std::string>{"1,503 changes from the widgets"});
  const daymodel::WidgetSharable records = rig.published();
  EXPECT_TRUE(records.tasks[0].isDone);
  EXPECT_EQ(records.goals[0].doneDays.size(), keys.size());
  EXPECT_TRUE(records.goals[0].doneDays.isDone(keys.back()));
  EXPECT_EQ(summary(daymodel::WidgetSharable{{}, {records.goals[1]}, false, {}}), "Run 2027-03-02");
  const auto stored = rig.stored();
  ASSERT_TRUE(stored) << stored.error().message;
  EXPECT_FALSE(stored->needUpdateCoredata);
}

TEST(PhoneDataStore, TakeOverIsSummedUpInOneLine) {
  EXPECT_EQ(describeTakeOver(1), "1 change from the widgets");
  EXPECT_EQ(describeTakeOver(999), "999 changes from the widgets");
  EXPECT_EQ(describeTakeOver(26'640), "26,640 changes from the widgets");
  EXPECT_EQ(describeTakeOver(1'234'567), "1,234,567 changes from the widgets");
}

TEST(PhoneDataStore, FailedChangeStillPublishesWhatWasTakenOver) {
  PhoneTestRig rig;
  rig.addTask("Buy milk");
  tap(rig, [](daymodel::WidgetSharable& s) { s.tasks[0].isDone = true; });
  auto published =
      rig.data->commit([](PhoneRecords& r) { return r.toggleTask("x-coredata://nowhere/TaskEntity/p1"); });
  ASSERT_FALSE(published);
  EXPECT_EQ(published.error().message, "no task with the identity x-coredata://nowhere/TaskEntity/p1");
  EXPECT_EQ(summary(rig.stored()), "Buy milk done");
}

TEST(PhoneDataStore, SuiteThatCannotBeWrittenIsReported) {
  PhoneTestRig rig;
  rig.appGroup.setFailing(true);
  EXPECT_FALSE(rig.data->commit());
  EXPECT_EQ(rig.widgetReloads, 0);
}

// A watch (or this phone before a locale switch) may write the same day in other digits or another
// calendar than the keys a goal holds: a toggle finds the day whichever key names it, an untick takes
// every spelling of it away, and a tick adds the key as it came.
TEST(PhoneRecords, AToggleOfADayChangesEveryKeyThatNamesIt) {
  const struct {
    std::vector<std::string> doneBefore;
    const char* toggled;
    const char* after;
  } cases[] = {
      {{"2027-03-03"}, "٢٠٢٧-٠٣-٠٣", "Run"},
      {{"٢٠٢٧-٠٣-٠٣", "2027-03-02"}, "2027-03-03", "Run 2027-03-02"},
      {{"2027-03-03", "٢٠٢٧-٠٣-٠٣", "2570-03-03"}, "۱۴۰۵-۱۲-۱۲", "Run"},
      {{"2027-03-02"}, "٢٠٢٧-٠٣-٠٣", "Run 2027-03-02 ٢٠٢٧-٠٣-٠٣"},
      {{}, "0009-03-03", "Run 0009-03-03"},
      // A key that names no day near keeps to its own text.
      {{"1990-01-01"}, "1990-01-01", "Run"},
      {{"x"}, "x", "Run"},
  };
  PhoneTestRig rig;
  for (const auto& c : cases) {
    const std::string goal = rig.addGoal("Run");
    ASSERT_TRUE(rig.data->commit([&](PhoneRecords& records) -> base::Status {
      for (const std::string& key : c.doneBefore) {
        if (base::Status done = records.setGoalDone(goal, key, true); !done) return done;
      }
      return records.toggleGoalDay(goal, c.toggled);
    }));
    daymodel::WidgetSharable published = rig.published();
    published.goals.erase(published.goals.begin(), published.goals.end() - 1);
    EXPECT_EQ(summary(published), c.after) << c.toggled;
  }
}

TEST(SnapshotImport, TakesTitlesColoursDaysWeekdaysAndCompletions) {
  PhoneTestRig rig;
  daymodel::WidgetSharable sample;
  sample.tasks = {{"Pay rent", "Color-4", "2027-03-05", true, "T-sample"},
                  {"Old one", "Color-1", "1990-01-01", false, "T-old"},
                  {"Written in Arabic digits", "Color-1", "٢٠٢٧-٠٣-٠٦", false, "T-arabic"},
                  {"Written in the Buddhist calendar", "Color-1", "2570-03-07", false, "T-thai"}};
  daymodel::WidgetSharable::Goal goal{"Run", "Color-6", {}, "G-sample", std::set<std::int64_t>{2, 4}};
  goal.doneDays.set("2027-03-01", true);
  goal.doneDays.set("2027-03-02", false);
  goal.doneDays.set("2026-12-24", true);
  sample.goals = {goal, {"Read", "Color-2", {}, "G-read", std::nullopt}};
  ASSERT_TRUE(rig.data->commit([&](PhoneRecords& records) { return importSnapshot(records, sample); }));
  daymodel::WidgetSharable imported = rig.published();
  ASSERT_EQ(imported.tasks.size(), 4u);
  EXPECT_EQ(imported.tasks[0].completionDayString, "2027-03-05");
  EXPECT_TRUE(imported.tasks[0].isDone);
  EXPECT_NE(imported.tasks[0].objectIDString, "T-sample");
  // A day too far from today to be found is planned for today.
  EXPECT_EQ(imported.tasks[1].completionDayString, rig.calendar.dayKey(rig.calendar.now()));
  // A day written under another locale's digits or calendar is the same day.
  EXPECT_EQ(imported.tasks[2].completionDayString, "2027-03-06");
  EXPECT_EQ(imported.tasks[3].completionDayString, "2027-03-07");
  EXPECT_EQ(summary(imported),
            "Pay rent done | Old one open | Written in Arabic digits open | Written in the Buddhist calendar "
            "open | "
            "Run 2026-12-24 2027-03-01 | Read");
  EXPECT_EQ(imported.goals[0].activeDays, (std::set<std::int64_t>{2, 4}));
  EXPECT_EQ(imported.goals[0].color, "Color-6");
}

}  // namespace
}  // namespace pellory::phoneapp
