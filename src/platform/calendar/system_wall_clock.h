#pragma once

#include "platform/calendar/wall_clock.h"

namespace pellory::calendar {

// The host's real-time clock. Safe to call from any thread.
class SystemWallClock final : public WallClock {
 public:
  Instant now() const override;
};

}  // namespace pellory::calendar
