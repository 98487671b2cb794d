#include "platform/calendar/system_wall_clock.h"

namespace pellory::calendar {

Instant SystemWallClock::now() const {
  return std::chrono::time_point_cast<std::chrono::microseconds>(std::chrono::system_clock::now());
}

}  // namespace pellory::calendar
