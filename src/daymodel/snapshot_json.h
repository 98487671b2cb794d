#pragma once

#include <cstddef>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "daymodel/day_names.h"
#include "daymodel/widget_sharable.h"
#include "platform/base/byte_source.h"
#include "platform/base/result.h"

namespace pellory::daymodel {

// All of these are pure functions, safe to call from any thread.

// Reads a snapshot document: all or nothing, strict about JSON types, unknown keys ignored.
// On failure the error names the JSON path and the reason, e.g.
// `goals[3].doneDays["2025-01-02"]: expected boolean, found number`.
base::Result<WidgetSharable> decodeWidgetSharable(std::string_view json);

// As decodeWidgetSharable, for a caller that hands over its buffer: the text is parsed in the buffer
// itself (strings are unescaped where they stand), a little faster still.
base::Result<WidgetSharable> decodeWidgetSharableInPlace(std::string json);

// As decodeWidgetSharable, for text pulled from a source a piece at a time: it is never held whole,
// only the records it makes are.
base::Result<WidgetSharable> decodeWidgetSharable(base::ByteSource& json);

// The days a reader shows: the keys that name them (DayNames) and their weekday numbers
// (1 = Sunday … 7 = Saturday).
struct KeptDays {
  std::vector<DayNames> days;
  std::vector<int> weekdays;
};

// As decodeWidgetSharable(json), holding only what the lists of the kept days are made of: the tasks
// planned for one of them, and the goals scheduled on one of their weekdays with only those days' entries
// in doneDays; needUpdateCoredata and the settings as stored. Every list, done check and count of a kept
// day comes out as from the whole snapshot. The rest is read and checked but not held, so that a reader's
// memory follows the days it shows rather than the user's history.
base::Result<WidgetSharable> decodeWidgetSharable(base::ByteSource& json, const KeptDays& days);

// Writes the whole snapshot as this system writes it (settings always, activeDays only when present).
std::string encodeWidgetSharable(const WidgetSharable& snapshot);
// The same text written to `out` a piece at a time, never held whole (the caller checks the stream).
void writeWidgetSharable(const WidgetSharable& snapshot, std::ostream& out);
// How many bytes those are, counted by the same writer without making them.
std::size_t encodedWidgetSharableSize(const WidgetSharable& snapshot);

// The reading rule of every reader of a stored snapshot: the decoded value, or the empty snapshot.
WidgetSharable decodeWidgetSharableOrEmpty(std::string_view json);

// The JSON form of one list item: {"task": {"_0": {...}}} or {"goal": {"_0": {...}}}.
base::Result<WidgetSharable::CombinedGoal> decodeCombinedGoal(std::string_view json);
std::string encodeCombinedGoal(const WidgetSharable::CombinedGoal& item);

}  // namespace pellory::daymodel
