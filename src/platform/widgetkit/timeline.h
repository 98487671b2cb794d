#pragma once

#include <concepts>
#include <optional>
#include <string>
#include <vector>

#include "platform/calendar/instant.h"

namespace pellory::widgetkit {

// A timeline entry: any value with the instant it is for.
template <class Entry>
concept TimelineEntry = requires(const Entry& entry) {
  { entry.date } -> std::convertible_to<calendar::Instant>;
};

// When the host asks for the next timeline: once the last entry's date has passed (atEnd), never on its
// own (never), or once a given instant has passed (after).
class TimelineReloadPolicy {
 public:
  enum class Kind { atEnd, never, after };

  static TimelineReloadPolicy atEnd() { return TimelineReloadPolicy(Kind::atEnd, {}); }
  static TimelineReloadPolicy never() { return TimelineReloadPolicy(Kind::never, {}); }
  static TimelineReloadPolicy after(calendar::Instant date) {
    return TimelineReloadPolicy(Kind::after, date);
  }

  Kind kind() const { return kind_; }
  // The instant of an after policy; nothing for the others.
  std::optional<calendar::Instant> date() const { return date_; }
  bool operator==(const TimelineReloadPolicy&) const = default;

 private:
  TimelineReloadPolicy(Kind kind, std::optional<calendar::Instant> date) : kind_(kind), date_(date) {}
  Kind kind_;
  std::optional<calendar::Instant> date_;
};

// "atEnd", "never", or "after" followed by the instant in ISO 8601 ("after 2025-03-05T10:00:00Z").
std::string describeReloadPolicy(const TimelineReloadPolicy& policy);

// The entries a provider hands the host, in date order, and when to ask again.
template <TimelineEntry Entry>
struct Timeline {
  std::vector<Entry> entries;
  TimelineReloadPolicy policy = TimelineReloadPolicy::atEnd();
  bool operator==(const Timeline&) const = default;
};

}  // namespace pellory::widgetkit
