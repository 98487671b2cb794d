#pragma once

#include <string>

#include "platform/calendar/instant.h"

namespace pellory::watchapp {

// One day as a completion circle shows it: its title, its date, whether it is done and whether the
// item is scheduled on it. Equal when all four fields are.
struct CalendarDay {
  std::string dayTitle;
  calendar::Instant date;
  bool isDone = false;
  bool isScheduled = false;
  bool operator==(const CalendarDay&) const = default;
};

}  // namespace pellory::watchapp
