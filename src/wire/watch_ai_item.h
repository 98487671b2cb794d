#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/result.h"
#include "wire/uuid.h"
#include "wire/wire_instant.h"

namespace pellory::wire {

// One task or habit the phone's AI service proposes. The watch shows a few fields and carries the rest
// back to the phone unchanged.
struct WatchAIItem {
  enum class Kind { task, habit };

  Uuid id;
  Kind kind = Kind::task;
  std::string title;
  std::string color;  // a palette name such as "Color-5"
  std::optional<std::string> note;
  std::optional<WireInstant> completionDay;  // a task's planned day
  std::optional<std::string> completionTime;
  std::optional<WireInstant> notificationTime;
  std::optional<std::string> tag;
  std::int64_t priority = 0;
  std::optional<std::vector<std::string>> subtasks;
  std::optional<std::int64_t> repeatRule;
  std::int64_t goal = 0;
  std::optional<std::vector<std::int64_t>> activeDays;  // a habit's weekdays, 1 = Sunday … 7 = Saturday
  std::int64_t goalPeriodicity = 0;
  std::optional<WireInstant> reminderTime;
  std::optional<std::vector<std::int64_t>> reminderWeekDays;

  bool operator==(const WatchAIItem&) const = default;
};

// The phone's answer to a generation request.
struct WatchAIResult {
  enum class Failure { rateLimit, generationError, phoneBusy };

  std::vector<WatchAIItem> items;  // in the order to show them
  std::optional<Failure> failure;  // present when the phone produced no proposals

  bool operator==(const WatchAIResult&) const = default;
};

// JSON documents: identifiers written in upper case and read in either case; instants as seconds since
// 2001-01-01 00:00:00 UTC, written back as received (see WireInstant); optional members written only when
// present, read as absent when missing or null; unknown members ignored. Decoding is all or nothing; the
// error names the JSON path and the reason, e.g. `items[2].priority: expected integer, found number`.
base::Result<WatchAIItem> decodeWatchAIItem(std::string_view json);
base::Result<std::vector<WatchAIItem>> decodeWatchAIItems(std::string_view json);  // a top-level array
base::Result<WatchAIResult> decodeWatchAIResult(std::string_view json);
std::string encodeWatchAIItem(const WatchAIItem& item);
std::string encodeWatchAIItems(const std::vector<WatchAIItem>& items);
std::string encodeWatchAIResult(const WatchAIResult& result);

}  // namespace pellory::wire

template <>
struct std::hash<pellory::wire::WatchAIItem> {
  std::size_t operator()(const pellory::wire::WatchAIItem& item) const noexcept;
};
