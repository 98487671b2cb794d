#include "phoneapp/gregorian_day.h"

#include <memory>
#include <string>

#include "platform/calendar/fixed_wall_clock.h"

namespace pellory::phoneapp {

namespace {

// The Gregorian date of the instant in the calendar's time zone.
std::chrono::year_month_day gregorianDateOf(const calendar::DeviceCalendar& calendar,
                                            calendar::Instant instant) {
  calendar::DeviceCalendar gregorian(
      calendar::CalendarSettings{calendar.settings().timeZone, "en_US_POSIX", "gregorian"},
      std::make_shared<calendar::FixedWallClock>(instant));
  std::string key = gregorian.dayKey(instant);  // "yyyy-MM-dd" with Latin digits
  return std::chrono::year_month_day{std::chrono::year(std::stoi(key.substr(0, 4))),
                                     std::chrono::month(static_cast<unsigned>(std::stoi(key.substr(5, 2)))),
                                     std::chrono::day(static_cast<unsigned>(std::stoi(key.substr(8, 2))))};
}

}  // namespace

std::chrono::year_month_day gregorianToday(const calendar::DeviceCalendar& calendar) {
  return gregorianDateOf(calendar, calendar.now());
}

calendar::Instant startOfGregorianDay(const calendar::DeviceCalendar& calendar,
                                      std::chrono::year_month_day date) {
  const calendar::Instant today = calendar.removeTimeStampSafe(calendar.now());
  auto days = static_cast<int>(
      (std::chrono::sys_days(date) - std::chrono::sys_days(gregorianToday(calendar))).count());
  // A zone that skipped a whole day (Samoa's 30 December 2011) has one calendar day fewer between
  // today and the date than the dates differ by: step back while the day found lies after the date,
  // then on to the date, or to the first day after it when the date itself never happened there.
  auto dayAt = [&](int offset) { return gregorianDateOf(calendar, calendar.addingDays(today, offset)); };
  while (dayAt(days) > date) --days;
  while (dayAt(days) < date) ++days;
  return calendar.addingDays(today, days);
}

}  // namespace pellory::phoneapp
