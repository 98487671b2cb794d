#include "daymodel/day_list.h"

#include <gtest/gtest.h>

#include <atomic>

#include "platform/calendar/fixed_wall_clock.h"

namespace pellory::daymodel {
namespace {

using namespace std::chrono;
using Task = WidgetSharable::Task;
using Goal = WidgetSharable::Goal;

// Wednesday 5 March 2025, noon UTC.
const calendar::Instant kNow{sys_days{2025y / March / 5} + 12h};

calendar::DeviceCalendar utcCalendar() {
  return calendar::DeviceCalendar({"UTC", "en_US", "gregorian"},
                                  std::make_shared<calendar::FixedWallClock>(kNow));
}

Task task(const char* title, const char* day, bool done) {
  return {title, "Color-1", day, done, title};
}

Goal goal(const char* title, std::vector<std::pair<const char*, bool>> doneDays,
          std::optional<std::set<std::int64_t>> activeDays = std::nullopt) {
  Goal goal{title, "Color-2", {}, title, std::move(activeDays)};
  for (const auto& [key, done] : doneDays) goal.doneDays.set(key, done);
  return goal;
}

// "T:title" / "G:title", with a "+" for items done on the day.
std::string dump(const DayItems& items, calendar::Instant day, const calendar::DeviceCalendar& calendar) {
  std::string text;
  for (const auto& item : items) {
    if (!text.empty()) text += ' ';
    text += item.isTask() ? "T:" : "G:";
    text += item.title();
    if (isDoneOn(item, day, calendar)) text += '+';
  }
  return text;
}

TEST(DayList, ListsTheDaysTasksThenItsScheduledGoals) {
  const calendar::DeviceCalendar calendar = utcCalendar();
  const std::vector<Task> tasks = {task("today", "2025-03-05", false), task("yesterday", "2025-03-04", false),
                                   task("doneToday", "2025-03-05", true)};
  const std::vector<Goal> goals = {goal("daily", {{"2025-03-05", true}, {"2025-03-04", false}}),
                                   goal("monWedFri", {{"2025-03-03", true}}, std::set<std::int64_t>{2, 4, 6}),
                                   goal("never", {}, std::set<std::int64_t>{}),
                                   goal("sundays", {}, std::set<std::int64_t>{1})};
  const struct {
    int dayOffset;
    const char* items;
  } cases[] = {
      {0, "T:today T:doneToday+ G:daily+ G:monWedFri"},  // Wednesday
      {-1, "T:yesterday G:daily"},                       // Tuesday: false in doneDays is not done
      {-2, "G:daily G:monWedFri+"},                      // Monday
      {-3, "G:daily G:sundays"},                         // Sunday
  };
  for (const auto& c : cases) {
    const calendar::Instant day = calendar.addingDays(kNow, c.dayOffset);
    EXPECT_EQ(dump(dayItems(day, tasks, goals, calendar), day, calendar), c.items) << c.dayOffset;
    // The list of one day alone: the same items, done as they are, arranged the same, each goal holding
    // only that day's entry.
    const DayItems ofDay = dayItemsOfDay(day, tasks, goals, calendar);
    EXPECT_EQ(dump(ofDay, day, calendar), c.items) << c.dayOffset;
    EXPECT_EQ(dump(arrangedForDisplay(ofDay, day, {true, true}, calendar), day, calendar),
              dump(arrangedForDisplay(dayItems(day, tasks, goals, calendar), day, {true, true}, calendar),
                   day, calendar));
    for (const auto& item : ofDay) {
      if (item.isGoal()) {
        EXPECT_LE(item.goal()->doneDays.size(), 1u) << item.title();
      }
    }
  }
  // A done task planned for another day counts nowhere, so done never exceeds total.
  EXPECT_EQ(dump(completedTodayItems(tasks, goals, calendar), kNow, calendar), "T:doneToday+ G:daily+");
  EXPECT_EQ(todayProgress({tasks, goals, false, {}}, calendar), (DayProgress{2, 4}));
}

TEST(DayList, EmptySnapshotGivesAnEmptyDay) {
  const calendar::DeviceCalendar calendar = utcCalendar();
  const WidgetSharable& empty = WidgetSharable::empty();
  EXPECT_TRUE(dayItems(kNow, empty.tasks, empty.goals, calendar).empty());
  EXPECT_TRUE(completedTodayItems(empty.tasks, empty.goals, calendar).empty());
  EXPECT_EQ(todayProgress(empty, calendar), (DayProgress{0, 0}));
}

TEST(DayList, ArrangedForDisplayAppliesBothSettings) {
  const calendar::DeviceCalendar calendar = utcCalendar();
  const std::vector<Task> tasks = {task("doneTask", "2025-03-05", true),
                                   task("openTask", "2025-03-05", false)};
  const std::vector<Goal> goals = {goal("openGoal", {}), goal("doneGoal", {{"2025-03-05", true}}),
                                   goal("doneYesterday", {{"2025-03-04", true}})};
  const DayItems today = dayItems(kNow, tasks, goals, calendar);
  const struct {
    WidgetSharable::Settings settings;
    const char* display;
  } cases[] = {
      {{true, false}, "T:openTask G:openGoal G:doneYesterday T:doneTask+ G:doneGoal+"},
      {{false, false}, "T:doneTask+ T:openTask G:openGoal G:doneGoal+ G:doneYesterday"},
      {{false, true}, "T:openTask G:openGoal G:doneYesterday"},
      {{true, true}, "T:openTask G:openGoal G:doneYesterday"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(dump(arrangedForDisplay(today, kNow, c.settings, calendar), kNow, calendar), c.display)
        << c.settings.completedToBottom << c.settings.hideCompleted;
  }
  // On yesterday's page the goal done yesterday is the done one.
  const calendar::Instant yesterday = calendar.addingDays(kNow, -1);
  EXPECT_EQ(
      dump(arrangedForDisplay(dayItems(yesterday, {}, goals, calendar), yesterday, {true, false}, calendar),
           yesterday, calendar),
      "G:openGoal G:doneGoal G:doneYesterday+");
}

// A clock that moves on by a step at every reading.
class SteppingWallClock final : public calendar::WallClock {
 public:
  SteppingWallClock(calendar::Instant first, microseconds step) : first_(first), step_(step) {}
  calendar::Instant now() const override { return first_ + step_ * readings_++; }

 private:
  calendar::Instant first_;
  microseconds step_;
  mutable std::atomic<int> readings_ = 0;
};

TEST(DayList, TodayProgressReadsTheClockOnceSoDoneNeverExceedsTotal) {
  // The clock passes midnight between two readings: read once for the list and again for the done
  // items, the task done tomorrow would count as done against today's empty list.
  const calendar::DeviceCalendar calendar(
      {"UTC", "en_US", "gregorian"},
      std::make_shared<SteppingWallClock>(calendar::Instant{sys_days{2025y / March / 5} + 24h - 1ms}, 1s));
  const WidgetSharable snapshot{{task("tomorrow", "2025-03-06", true)}, {}, false, {}};
  EXPECT_EQ(todayProgress(snapshot, calendar), (DayProgress{0, 0}));
}

TEST(DayList, TodayFollowsTheClock) {
  auto clock = std::make_shared<calendar::FixedWallClock>(kNow);
  const calendar::DeviceCalendar calendar({"UTC", "en_US", "gregorian"}, clock);
  const WidgetSharable::CombinedGoal item = goal("daily", {{"2025-03-06", true}});
  EXPECT_FALSE(isDoneToday(item, calendar));
  clock->advance(12h);
  EXPECT_TRUE(isDoneToday(item, calendar));
}

}  // namespace
}  // namespace pellory::daymodel
