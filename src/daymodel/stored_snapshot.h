#pragma once

#include <string_view>

#include "daymodel/snapshot_json.h"
#include "daymodel/widget_sharable.h"
#include "platform/storage/key_value_suite.h"

namespace pellory::daymodel {

// The snapshot stored under `key` in `suite`, decoded as it streams out of the suite a piece at a time:
// the several megabytes of a large snapshot are never held as text, only as the records they make.
// The empty snapshot when the suite fails, nothing (or a text rather than bytes) is stored there, or the
// bytes do not decode: the reading rule of every reader of the stored value. Never writes.
WidgetSharable loadStoredWidgetSharable(const storage::KeyValueSuite& suite,
                                        std::string_view key = kWidgetSharableDataKey);

// As loadStoredWidgetSharable, telling "nothing stored" (the empty snapshot) from "cannot read": an
// error when the suite fails, or what is stored is text or does not decode.
base::Result<WidgetSharable> readStoredWidgetSharable(const storage::KeyValueSuite& suite,
                                                      std::string_view key = kWidgetSharableDataKey);

// As readStoredWidgetSharable, holding only what the lists of the kept days are made of (see
// decodeWidgetSharable with KeptDays): a reader that shows a day or two of a heavy user's history.
base::Result<WidgetSharable> readStoredWidgetSharable(const storage::KeyValueSuite& suite,
                                                      const KeptDays& days,
                                                      std::string_view key = kWidgetSharableDataKey);

// The snapshot as a value for the suite to write a piece at a time as it is encoded (KeyValueSuite::
// PiecewiseValue): the text of a large snapshot is never held whole (it is made twice, once to count it
// and once to write it). The value refers to `snapshot`, which must outlive the write.
storage::KeyValueSuite::PiecewiseValue piecewiseWidgetSharable(const WidgetSharable& snapshot);

}  // namespace pellory::daymodel
