#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/calendar/instant.h"

namespace pellory::wire {

// An instant as the link's JSON documents carry it: a number of seconds since 2001-01-01 00:00:00 UTC.
// A received instant keeps the number's text as it came, so that it is written back exactly as received,
// every fraction digit included; its instant() is that number to the microsecond.
class WireInstant {
 public:
  WireInstant() = default;
  // The instant of a JSON number's text; nothing when the text is not one JSON number or the number's
  // microseconds do not fit 64 bits.
  static std::optional<WireInstant> parse(std::string_view number);
  // An instant of this system, written as exact decimal seconds without trailing zeros (757382400.25).
  static WireInstant of(calendar::Instant instant);

  // The number as it is written: as received, or as `of` wrote it.
  const std::string& text() const { return text_; }
  // Rounded to the microsecond (half up).
  calendar::Instant instant() const { return instant_; }

  // Equal when written alike.
  bool operator==(const WireInstant& other) const { return text_ == other.text_; }

 private:
  WireInstant(std::string text, calendar::Instant instant) : text_(std::move(text)), instant_(instant) {}

  std::string text_ = "0";
  calendar::Instant instant_{};
};

}  // namespace pellory::wire
