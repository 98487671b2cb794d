#include "phonewidget/snapshot_toggles.h"

#include "daymodel/snapshot_json.h"

namespace pellory::phonewidget {

void flipTasks(daymodel::WidgetSharable& snapshot, std::string_view objectIDString) {
  for (daymodel::WidgetSharable::Task& task : snapshot.tasks) {
    if (task.objectIDString == objectIDString) task.isDone = !task.isDone;
  }
}

void flipGoalDay(daymodel::WidgetSharable& snapshot, std::string_view objectIDString,
                 std::string_view dayKey) {
  for (daymodel::WidgetSharable::Goal& goal : snapshot.goals) {
    if (goal.objectIDString != objectIDString) continue;
    const std::optional<bool> done = goal.doneDays.find(dayKey);
    goal.doneDays.set(dayKey, done ? !*done : true);
  }
}

std::optional<storage::StoredValue> toggledSnapshotValue(std::optional<storage::StoredValue> current,
                                                         const SnapshotFlip& flip) {
  daymodel::WidgetSharable snapshot = daymodel::WidgetSharable::empty();
  if (current) {
    if (current->kind != storage::StoredValue::Kind::Data) return std::nullopt;
    // The value is ours to spend: it is decoded where it stands.
    base::Result<daymodel::WidgetSharable> decoded =
        daymodel::decodeWidgetSharableInPlace(std::move(current->bytes));
    if (!decoded) return std::nullopt;
    snapshot = std::move(decoded).value();
  }
  flip(snapshot);
  snapshot.needUpdateCoredata = true;
  return storage::StoredValue::data(daymodel::encodeWidgetSharable(snapshot));
}

}  // namespace pellory::phonewidget
