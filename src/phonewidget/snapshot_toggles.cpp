#include "phonewidget/snapshot_toggles.h"

#include "daymodel/snapshot_json.h"

namespace pellory::phonewidget {

void flipTasks(WidgetSharable& snapshot, std::string_view objectIDString) {
  for (WidgetSharable::Task& task : snapshot.tasks) {
    if (task.objectIDString == objectIDString) task.isDone = !task.isDone;
  }
}

void flipGoalDay(WidgetSharable& snapshot, std::string_view objectIDString, std::string_view dayKey) {
  for (WidgetSharable::Goal& goal : snapshot.goals) {
    if (goal.objectIDString != objectIDString) continue;
    const std::optional<bool> done = goal.doneDays.find(dayKey);
    goal.doneDays.set(dayKey, done ? !*done : true);
  }
}

std::optional<StoredValue> toggledSnapshotValue(std::optional<StoredValue> current,
                                                const SnapshotFlip& flip) {
  WidgetSharable snapshot = WidgetSharable::empty();
  if (current) {
    if (current->kind != StoredValue::Kind::Data) return std::nullopt;
    // The value is ours to spend: it is decoded where it stands.
    Result<WidgetSharable> decoded = decodeWidgetSharableInPlace(std::move(current->bytes));
    if (!decoded) return std::nullopt;
    snapshot = std::move(decoded).value();
  }
  flip(snapshot);
  snapshot.needUpdateCoredata = true;
  return StoredValue::data(encodeWidgetSharable(snapshot));
}

}  // namespace pellory::phonewidget
