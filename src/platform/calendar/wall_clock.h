#pragma once

#include "platform/calendar/instant.h"

namespace pellory::calendar {

// The device's wall clock: what "now" is. The system clock in production; a fixed or settable one in tests
// and under `--now` on the command line. Safe to call from any thread.
class WallClock {
 public:
  virtual ~WallClock() = default;
  virtual Instant now() const = 0;
};

}  // namespace pellory::calendar
