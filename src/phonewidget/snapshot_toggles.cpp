#include "phonewidget/snapshot_toggles.h"

#include "daymodel/snapshot_json.h"

namespace pellory::phonewidget {

void flipTasks(daymodel::WidgetSharable& snapshot, std::string_view objectIDString) {
  for (daymodel::WidgetSharable::Task& task : snapshot.tasks) {
    if (task.objectIDString == objectIDString) task.isDone = !task.isDone;
  }
}

void flipGoalDay(daymodel::WidgetSharable& snapshot, std::string_view objectIDString,
                 const daymodel::DayNames& day) {
  for (daymodel::WidgetSharable::Goal& goal : snapshot.goals) {
    if (goal.objectIDString == objectIDString) goal.doneDays.flip(day);
  }
}

std::optional<ToggledSnapshot> toggledSnapshot(std::optional<storage::KeyValueSuite::ValueBeingRead> current,
                                               const SnapshotFlip& flip) {
  daymodel::WidgetSharable snapshot = daymodel::WidgetSharable::empty();
  if (current) {
    if (current->kind != storage::StoredValue::Kind::Data) return std::nullopt;
    base::Result<daymodel::WidgetSharable> decoded = daymodel::decodeWidgetSharable(current->bytes);
    if (!decoded) return std::nullopt;
    snapshot = std::move(decoded).value();
  }
  flip(snapshot);
  snapshot.needUpdateCoredata = true;
  auto records = std::make_shared<const daymodel::WidgetSharable>(std::move(snapshot));
  // The text is made twice, once to count it and once to write it, and never held.
  const std::size_t size = daymodel::encodedWidgetSharableSize(*records);
  return ToggledSnapshot{records, storage::KeyValueSuite::PiecewiseValue{
                                      storage::StoredValue::Kind::Data, size, [records](std::ostream& out) {
                                        daymodel::writeWidgetSharable(*records, out);
                                      }}};
}

}  // namespace pellory::phonewidget
