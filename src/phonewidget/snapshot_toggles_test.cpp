#include "phonewidget/snapshot_toggles.h"

#include <gtest/gtest.h>

#include "daymodel/snapshot_json.h"
#include "phonewidget/testing/test_phone.h"
#include "platform/storage/memory_key_value_suite.h"

namespace pellory::phonewidget {
namespace {

using testing::describeSnapshot;

daymodel::WidgetSharable::Task task(std::string id, bool done) {
  return {"title " + id, "Color-1", "2025-03-05", done, id};
}

daymodel::WidgetSharable::Goal goal(std::string id,
                                    std::initializer_list<std::pair<const char*, bool>> entries = {}) {
  daymodel::WidgetSharable::Goal made{"title " + id, "Color-2", {}, id, std::nullopt};
  for (const auto& [key, done] : entries) made.doneDays.set(key, done);
  return made;
}

// A day named by its Latin key alone, as under a Gregorian calendar with Latin digits.
daymodel::DayNames day(const char* key) {
  return daymodel::DayNames(key, {key});
}

daymodel::WidgetSharable snapshot() {
  daymodel::WidgetSharable made = daymodel::WidgetSharable::empty();
  made.tasks = {task("T1", false), task("T2", true), task("T1", true)};
  made.goals = {goal("G1"), goal("G2", {{"2025-03-04", true}, {"2025-03-05", false}})};
  return made;
}

TEST(SnapshotToggles, FlipsEveryMatchingItemAndNothingElse) {
  const struct {
    const char* name;
    std::function<void(daymodel::WidgetSharable&)> toggles;
    const char* after;
  } cases[] = {
      {"a task once", [](auto& s) { flipTasks(s, "T2"); },
       "T1:open T2:open T1:done | G1{} G2{2025-03-04:true,2025-03-05:false} | clean"},
      {"a task twice",
       [](auto& s) {
         flipTasks(s, "T2");
         flipTasks(s, "T2");
       },
       "T1:open T2:done T1:done | G1{} G2{2025-03-04:true,2025-03-05:false} | clean"},
      {"a task thrice",
       [](auto& s) {
         flipTasks(s, "T2");
         flipTasks(s, "T2");
         flipTasks(s, "T2");
       },
       "T1:open T2:open T1:done | G1{} G2{2025-03-04:true,2025-03-05:false} | clean"},
      {"two tasks with one identifier", [](auto& s) { flipTasks(s, "T1"); },
       "T1:done T2:done T1:open | G1{} G2{2025-03-04:true,2025-03-05:false} | clean"},
      {"an identifier that matches nothing",
       [](auto& s) {
         flipTasks(s, "G1");
         flipGoalDay(s, "T1", day("2025-03-05"));
       },
       "T1:open T2:done T1:done | G1{} G2{2025-03-04:true,2025-03-05:false} | clean"},
      {"a goal without the day", [](auto& s) { flipGoalDay(s, "G1", day("2025-03-05")); },
       "T1:open T2:done T1:done | G1{2025-03-05:true} G2{2025-03-04:true,2025-03-05:false} | clean"},
      {"a goal twice keeps the entry",
       [](auto& s) {
         flipGoalDay(s, "G1", day("2025-03-05"));
         flipGoalDay(s, "G1", day("2025-03-05"));
       },
       "T1:open T2:done T1:done | G1{2025-03-05:false} G2{2025-03-04:true,2025-03-05:false} | clean"},
      {"a goal thrice",
       [](auto& s) {
         flipGoalDay(s, "G1", day("2025-03-05"));
         flipGoalDay(s, "G1", day("2025-03-05")), flipGoalDay(s, "G1", day("2025-03-05"));
       },
       "T1:open T2:done T1:done | G1{2025-03-05:true} G2{2025-03-04:true,2025-03-05:false} | clean"},
      {"a goal's false entry", [](auto& s) { flipGoalDay(s, "G2", day("2025-03-05")); },
       "T1:open T2:done T1:done | G1{} G2{2025-03-04:true,2025-03-05:true} | clean"},
      {"a goal on another day", [](auto& s) { flipGoalDay(s, "G2", day("2025-03-04")); },
       "T1:open T2:done T1:done | G1{} G2{2025-03-04:false,2025-03-05:false} | clean"},
      // Written under Arabic digits, the entry names the same day: the untick changes it too and writes
      // this device's key, so neither spelling keeps the day done.
      {"a day done in other digits",
       [](auto& s) {
         s.goals[0].doneDays.set("٢٠٢٥-٠٣-٠٥", true);
         flipGoalDay(s, "G1", day("2025-03-05"));
       },
       "T1:open T2:done T1:done | G1{2025-03-05:false,٢٠٢٥-٠٣-٠٥:false} G2{2025-03-04:true,2025-03-05:false} "
       "| clean"},
  };
  for (const auto& [name, toggles, after] : cases) {
    daymodel::WidgetSharable toggled = snapshot();
    toggles(toggled);
    EXPECT_EQ(describeSnapshot(toggled), after) << name;
  }
}

// What a suite holds after the toggle's change ran on it, holding `stored` before (nothing: absent).
std::optional<storage::StoredValue> storedAfterToggle(const std::optional<storage::StoredValue>& stored,
                                                      const SnapshotFlip& flip) {
  storage::InMemoryKeyValueSuite suite;
  if (stored) {
    EXPECT_TRUE(suite.write("k", *stored).ok());
  }
  EXPECT_TRUE(
      suite
          .updatePiecewise("k",
                           [&flip](auto current) -> std::optional<storage::KeyValueSuite::PiecewiseValue> {
                             std::optional<ToggledSnapshot> toggled = toggledSnapshot(current, flip);
                             return toggled ? std::optional(toggled->value) : std::nullopt;
                           })
          .ok());
  base::Result<std::optional<storage::StoredValue>> after = suite.read("k");
  return after ? *after : std::nullopt;
}

TEST(SnapshotToggles, ATogglesStoredValueIsTheWholeSnapshotFlaggedOrNothing) {
  daymodel::WidgetSharable stored = snapshot();
  stored.settings = {false, true};
  const SnapshotFlip flipT2 = [](daymodel::WidgetSharable& s) { flipTasks(s, "T2"); };

  const std::optional<storage::StoredValue> rewritten =
      storedAfterToggle(storage::StoredValue::data(daymodel::encodeWidgetSharable(stored)), flipT2);
  ASSERT_TRUE(rewritten.has_value());
  ASSERT_EQ(rewritten->kind, storage::StoredValue::Kind::Data);
  daymodel::WidgetSharable expected = stored;
  expected.tasks[1].isDone = false;
  expected.needUpdateCoredata = true;
  EXPECT_EQ(rewritten->bytes, daymodel::encodeWidgetSharable(expected))
      << "order, settings and all other fields kept";

  const std::optional<storage::StoredValue> fromNothing = storedAfterToggle(std::nullopt, flipT2);
  ASSERT_TRUE(fromNothing.has_value());
  const auto created = daymodel::decodeWidgetSharable(fromNothing->bytes);
  ASSERT_TRUE(created) << created.error().message;
  EXPECT_EQ(describeSnapshot(*created), "| | flagged");

  const struct {
    const char* name;
    storage::StoredValue value;
  } unreadable[] = {
      {"JSON that does not decode", storage::StoredValue::data(R"({"tasks": [], "goals": 7})")},
      {"not JSON at all", storage::StoredValue::data("\x89PNG")},
      {"a text value", storage::StoredValue::text(daymodel::encodeWidgetSharable(stored))},
  };
  for (const auto& [name, value] : unreadable) {
    EXPECT_EQ(storedAfterToggle(value, flipT2), value) << name << " is left untouched";
  }
}

}  // namespace
}  // namespace pellory::phonewidget
