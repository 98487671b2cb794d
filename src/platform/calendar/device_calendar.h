#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/calendar/instant.h"
#include "platform/calendar/wall_clock.h"

namespace pellory::calendar {

// Which calendar, time zone and locale the device uses. Empty members mean "the process environment's":
// the time zone from TZ, the locale from LC_ALL / LC_TIME / LANG, the calendar from the locale
// (an ICU locale may name one, as in "th_TH@calendar=buddhist" or "en_US@calendar=japanese").
struct CalendarSettings {
  std::string timeZone;  // an Olson identifier such as "Europe/Berlin"
  std::string locale;    // a POSIX or ICU locale identifier such as "de_DE.UTF-8" or "ar_EG"
  std::string calendar;  // an ICU calendar type such as "gregorian", "buddhist", "japanese"

  // The settings of the process environment, resolved to concrete identifiers.
  static CalendarSettings fromEnvironment();
  // Whether the time zone database knows the identifier (an unknown one would silently act as UTC).
  static bool isKnownTimeZone(const std::string& timeZone);
  bool operator==(const CalendarSettings&) const = default;
};

// The device's calendar services: day keys, weekday numbers and start-of-day, evaluated with the
// calendar, time zone and locale of its settings, and "now" from its wall clock.
// A value type; cheap to copy; safe to use from any thread. The calendar and the formatters it needs are
// made once, on first use, and shared by its copies: a day key costs one formatting, not a new formatter.
class DeviceCalendar {
 public:
  DeviceCalendar(CalendarSettings settings, std::shared_ptr<const WallClock> clock);

  // The environment's settings and the system clock.
  static DeviceCalendar current();

  const CalendarSettings& settings() const { return settings_; }
  Instant now() const;

  // The instant's day as the platform formatter writes the pattern "yyyy-MM-dd" under this calendar,
  // time zone and locale (its digits and year numbering included).
  std::string dayKey(Instant instant) const;
  // The instant's day as "yyyy-MM-dd" with Latin digits under each calendar that devices commonly write
  // day keys in, in this time zone: this calendar first when it is one of them, then Gregorian, Buddhist,
  // Japanese, Republic of China, Persian, Umm al-Qura, Hebrew and Indian. A device under another locale or
  // calendar wrote this day's key as one of these, in its own digits.
  std::vector<std::string> dayKeyInEachCalendar(Instant instant) const;
  // The starts of the days whose date is year-month-day in each of those calendars (the same order; one
  // where the calendar has no such date is left out), each read in the era `near` is in, which is the era
  // a key without one means near that day.
  std::vector<Instant> startsOfDateInEachCalendar(int year, int month, int day, Instant near) const;
  // The instant written with a date-format pattern ("d MMMM") under this calendar, time zone and locale;
  // empty when the pattern cannot be used.
  std::string formatted(Instant instant, std::string_view pattern) const;
  // The locale's short stand-alone weekday names, Sunday's first ("Sun", "Mon", … "Sat" in English).
  std::vector<std::string> shortStandaloneWeekdaySymbols() const;
  // 1 = Sunday … 7 = Saturday, whatever the first day of the week; -1 when the calendar yields none.
  int weekdayNumber(Instant instant) const;
  // The start (00:00) of the instant's local day; absent when the calendar cannot build it.
  std::optional<Instant> removeTimeStamp(Instant instant) const;
  // As removeTimeStamp, or the instant itself when no start of day can be built.
  Instant removeTimeStampSafe(Instant instant) const;
  // The instant moved by whole calendar days in this calendar and time zone (wall time kept).
  Instant addingDays(Instant instant, int days) const;

 private:
  struct Formatters;  // the ICU objects made for the settings, lent out one caller at a time

  CalendarSettings settings_;
  std::shared_ptr<const WallClock> clock_;
  std::shared_ptr<Formatters> formatters_;
};

}  // namespace pellory::calendar
