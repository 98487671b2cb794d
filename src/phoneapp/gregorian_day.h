#pragma once

#include <chrono>

#include "platform/calendar/device_calendar.h"

// Gregorian dates of the phone's days, whatever calendar and digits the phone shows: what requests and
// the command line name ("March 5th", "2027-03-05") is a Gregorian date in the phone's time zone.
namespace pellory::phoneapp {

// Today's date in the calendar's time zone.
std::chrono::year_month_day gregorianToday(const calendar::DeviceCalendar& calendar);

// The start of the phone's day that falls on the date.
calendar::Instant startOfGregorianDay(const calendar::DeviceCalendar& calendar,
                                      std::chrono::year_month_day date);

}  // namespace pellory::phoneapp
