#pragma once

#include "daymodel/widget_sharable.h"
#include "phoneapp/phone_records.h"
#include "platform/base/result.h"

namespace pellory::phoneapp {

// Adds a record for every task and goal of the snapshot, after the records already there, with the
// snapshot's titles, colours, days, weekdays and completions (the records get identities of their own).
// A task's day is found among the 800 days around today by its day key, as this phone writes it or as a
// device under another locale's digits or calendar did; a key that names none of them plans the task for
// today. Fails at the first record that cannot be added.
base::Status importSnapshot(PhoneRecords& records, const daymodel::WidgetSharable& snapshot);

}  // namespace pellory::phoneapp
