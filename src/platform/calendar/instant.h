#pragma once

#include <chrono>

namespace pellory::calendar {

// A point in time on the wall clock, as the device platforms count it (UTC, microsecond resolution).
using Instant = std::chrono::sys_time<std::chrono::microseconds>;

}  // namespace pellory::calendar
