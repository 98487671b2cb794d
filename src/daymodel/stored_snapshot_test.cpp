#include "daymodel/stored_snapshot.h"

#include <gtest/gtest.h>

#include "daymodel/snapshot_json.h"
#include "platform/storage/memory_key_value_suite.h"

namespace pellory::daymodel {
namespace {

WidgetSharable oneGoal() {
  WidgetSharable snapshot = WidgetSharable::empty();
  snapshot.goals = {{"Walk", "Color-2", {}, "G1", std::nullopt}};
  snapshot.goals[0].doneDays.set("2025-03-05", true);
  return snapshot;
}

TEST(StoredSnapshot, ReadsTheStoredBytesOrGivesTheEmptySnapshot) {
  const struct {
    const char* what;
    std::optional<storage::StoredValue> stored;
    bool failing;
    WidgetSharable expected;
  } cases[] = {
      {"bytes", storage::StoredValue::data(encodeWidgetSharable(oneGoal())), false, oneGoal()},
      {"nothing", std::nullopt, false, WidgetSharable::empty()},
      {"a text", storage::StoredValue::text(encodeWidgetSharable(oneGoal())), false, WidgetSharable::empty()},
      {"bytes that do not decode", storage::StoredValue::data(R"({"tasks":[]})"), false,
       WidgetSharable::empty()},
      {"a failing suite", storage::StoredValue::data(encodeWidgetSharable(oneGoal())), true,
       WidgetSharable::empty()},
  };
  for (const auto& c : cases) {
    storage::InMemoryKeyValueSuite suite;
    if (c.stored) {
      ASSERT_TRUE(suite.write(kWidgetSharableDataKey, *c.stored).ok());
    }
    suite.setFailing(c.failing);
    EXPECT_EQ(loadStoredWidgetSharable(suite).goals, c.expected.goals) << c.what;
  }
}

}  // namespace
}  // namespace pellory::daymodel
