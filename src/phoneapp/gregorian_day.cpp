#include "phoneapp/gregorian_day.h"

#include <memory>
#include <string>

#include "platform/calendar/fixed_wall_clock.h"

namespace pellory::phoneapp {

std::chrono::year_month_day gregorianToday(const calendar::DeviceCalendar& calendar) {
  calendar::Instant now = calendar.now();
  calendar::DeviceCalendar gregorian(
      calendar::CalendarSettings{calendar.settings().timeZone, "en_US_POSIX", "gregorian"},
      std::make_shared<calendar::FixedWallClock>(now));
  std::string key = gregorian.dayKey(now);  // "yyyy-MM-dd" with Latin digits
  return std::chrono::year_month_day{std::chrono::year(std::stoi(key.substr(0, 4))),
                                     std::chrono::month(static_cast<unsigned>(std::stoi(key.substr(5, 2)))),
                                     std::chrono::day(static_cast<unsigned>(std::stoi(key.substr(8, 2))))};
}

calendar::Instant startOfGregorianDay(const calendar::DeviceCalendar& calendar,
                                      std::chrono::year_month_day date) {
  auto offset = std::chrono::sys_days(date) - std::chrono::sys_days(gregorianToday(calendar));
  return calendar.addingDays(calendar.removeTimeStampSafe(calendar.now()), static_cast<int>(offset.count()));
}

}  // namespace pellory::phoneapp
