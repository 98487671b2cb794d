#pragma once

#include <atomic>
#include <chrono>

#include "platform/calendar/wall_clock.h"

namespace pellory::calendar {

// A wall clock that stands still at a set instant until it is set or advanced: tests and `--now`.
// Safe to read and set from any thread.
class FixedWallClock final : public WallClock {
 public:
  explicit FixedWallClock(Instant now) : micros_(now.time_since_epoch().count()) {}

  Instant now() const override { return Instant{std::chrono::microseconds{micros_.load()}}; }
  void set(Instant now) { micros_.store(now.time_since_epoch().count()); }
  void advance(std::chrono::microseconds by) { micros_.fetch_add(by.count()); }

 private:
  std::atomic<std::chrono::microseconds::rep> micros_;
};

}  // namespace pellory::calendar
