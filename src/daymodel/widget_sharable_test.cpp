#include "daymodel/widget_sharable.h"

#include <gtest/gtest.h>

#include <unordered_set>

namespace pellory::daymodel {
namespace {

using Task = WidgetSharable::Task;
using Goal = WidgetSharable::Goal;
using CombinedGoal = WidgetSharable::CombinedGoal;

Goal goalWith(std::optional<std::set<std::int64_t>> activeDays) {
  Goal goal{"Read", "Color-2", {}, "G1", std::move(activeDays)};
  goal.doneDays.set("2025-03-05", true);
  return goal;
}

TEST(WidgetSharable, EmptySnapshotHasDefaults) {
  const WidgetSharable& empty = WidgetSharable::empty();
  EXPECT_TRUE(empty.tasks.empty());
  EXPECT_TRUE(empty.goals.empty());
  EXPECT_FALSE(empty.needUpdateCoredata);
  EXPECT_EQ(empty.settings, (WidgetSharable::Settings{true, false}));
}

TEST(WidgetSharable, ItemsAreValuesThatHashConsistently) {
  const Task task{"Call", "Color-5", "2025-03-05", false, "T1"};
  // Distinct values: every field counts, absent and empty active days differ, a task is no goal.
  const std::vector<CombinedGoal> distinct = {
      task,
      Task{"Call", "Color-5", "2025-03-05", true, "T1"},
      Task{"Call", "Color-5", "2025-03-06", false, "T1"},
      Task{"Call", "Color-5", "2025-03-05", false, "T2"},
      goalWith(std::nullopt),
      goalWith(std::set<std::int64_t>{}),
      goalWith(std::set<std::int64_t>{2, 4}),
      Goal{"Read", "Color-2", {}, "G1", std::nullopt},
  };
  std::unordered_set<CombinedGoal> set(distinct.begin(), distinct.end());
  EXPECT_EQ(set.size(), distinct.size());
  for (const CombinedGoal& item : distinct) {
    const CombinedGoal copy = item;
    EXPECT_EQ(copy, item);
    EXPECT_EQ(std::hash<CombinedGoal>{}(copy), std::hash<CombinedGoal>{}(item));
    EXPECT_TRUE(set.contains(copy));
  }
  EXPECT_EQ(CombinedGoal(task).id(), "T1");
  EXPECT_EQ(CombinedGoal(goalWith(std::nullopt)).title(), "Read");
  EXPECT_EQ(CombinedGoal(goalWith(std::nullopt)).color(), "Color-2");
}

TEST(WidgetSharable, SnapshotsAreEqualWhenEveryMemberIs) {
  WidgetSharable base;
  base.tasks.push_back({"Call", "Color-5", "2025-03-05", false, "T1"});
  base.goals.push_back(goalWith(std::nullopt));
  EXPECT_EQ(WidgetSharable(base), base);
  std::vector<WidgetSharable> changed(5, base);
  changed[0].tasks.front().isDone = true;
  changed[1].goals.front().doneDays.set("2025-03-06", true);
  changed[2].needUpdateCoredata = true;
  changed[3].settings.completedToBottom = false;
  changed[4].settings.hideCompleted = true;
  for (std::size_t i = 0; i < changed.size(); ++i) EXPECT_FALSE(changed[i] == base) << "change " << i;
}

}  // namespace
}  // namespace pellory::daymodel
