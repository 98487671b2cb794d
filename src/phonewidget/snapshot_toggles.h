#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string_view>

#include "daymodel/day_names.h"
#include "daymodel/widget_sharable.h"
#include "platform/storage/key_value_suite.h"

namespace pellory::phonewidget {

// Flips isDone of every task whose objectIDString is the identifier (none when nothing matches).
void flipTasks(daymodel::WidgetSharable& snapshot, std::string_view objectIDString);

// For every goal whose objectIDString is the identifier: negates its value of the day, or makes the day
// done when no key names it. The value is written under this device's key of the day and under every
// other key of the day the goal holds (one written under other digits or another calendar), so no
// spelling keeps the old value; entries stay in the map either way.
void flipGoalDay(daymodel::WidgetSharable& snapshot, std::string_view objectIDString,
                 const daymodel::DayNames& day);

// A toggled snapshot: its records, and the value that stores them, encoded as it is written.
struct ToggledSnapshot {
  std::shared_ptr<const daymodel::WidgetSharable> snapshot;
  storage::KeyValueSuite::PiecewiseValue value;
};

// One toggle of the stored snapshot, as a piecewise change of the value stored under the snapshot's
// key: the current snapshot (the empty one when nothing is stored), decoded as it is read, with the flip
// applied and needUpdateCoredata set. When a value is stored but is not a snapshot this system can read
// (not binary, or JSON that does not decode), the result is nothing: a value this process cannot read,
// perhaps written in a newer form by the phone application, is never replaced.
using SnapshotFlip = std::function<void(daymodel::WidgetSharable&)>;
std::optional<ToggledSnapshot> toggledSnapshot(std::optional<storage::KeyValueSuite::ValueBeingRead> current,
                                               const SnapshotFlip& flip);

}  // namespace pellory::phonewidget
