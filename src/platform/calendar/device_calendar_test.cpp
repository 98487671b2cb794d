#include "platform/calendar/device_calendar.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/calendar/fixed_wall_clock.h"

namespace pellory::calendar {
namespace {

using namespace std::chrono;

Instant utc(int y, unsigned m, unsigned d, int hh = 0, int mm = 0, int ss = 0) {
  return Instant{sys_days{year{y} / month{m} / day{d}} + hours{hh} + minutes{mm} + seconds{ss}};
}

DeviceCalendar calendarFor(const char* timeZone, const char* locale, const char* calendar = "") {
  return DeviceCalendar({timeZone, locale, calendar}, std::make_shared<FixedWallClock>(utc(2025, 3, 5, 12)));
}

TEST(DeviceCalendar, DayKeyIsWhatTheFormatterWritesUnderZoneCalendarAndDigits) {
  const struct {
    const char* timeZone;
    const char* locale;
    const char* calendar;
    Instant instant;
    const char* key;
  } cases[] = {
      {"UTC", "en_US", "", utc(2025, 3, 5, 12), "2025-03-05"},
      {"Europe/Berlin", "de_DE.UTF-8", "", utc(2025, 3, 5, 23, 30), "2025-03-06"},
      {"America/Los_Angeles", "en_US", "", utc(2025, 3, 5, 3), "2025-03-04"},
      {"Pacific/Kiritimati", "en_US", "", utc(2025, 12, 31, 10), "2026-01-01"},
      // The platform's Gregorian calendar is Julian before October 1582.
      {"UTC", "en_US", "", utc(987, 6, 7), "0987-06-02"},
      {"Asia/Bangkok", "th_TH", "", utc(2025, 3, 5, 12), "2568-03-05"},
      {"Asia/Tokyo", "ja_JP", "japanese", utc(2025, 3, 5, 12), "0007-03-05"},
      {"Asia/Tokyo", "ja_JP@calendar=japanese", "", utc(2019, 5, 1, 12), "0001-05-01"},
      {"Africa/Cairo", "ar_EG", "", utc(2025, 3, 5, 12), "٢٠٢٥-٠٣-٠٥"},
      {"Asia/Tehran", "fa_IR", "", utc(2025, 3, 5, 12), "۱۴۰۳-۱۲-۱۵"},
      {"Asia/Kolkata", "hi_IN@numbers=deva", "", utc(2025, 3, 5, 12), "२०२५-०३-०५"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(calendarFor(c.timeZone, c.locale, c.calendar).dayKey(c.instant), c.key)
        << c.timeZone << " " << c.locale << " " << c.calendar;
  }
}

TEST(DeviceCalendar, DayKeyChangesExactlyAtLocalMidnight) {
  const DeviceCalendar berlin = calendarFor("Europe/Berlin", "de_DE");
  // 2025-03-05 00:00:00 and 23:59:59 in Berlin (UTC+1), then the next midnight.
  EXPECT_EQ(berlin.dayKey(utc(2025, 3, 4, 23)), "2025-03-05");
  EXPECT_EQ(berlin.dayKey(utc(2025, 3, 5, 22, 59, 59)), "2025-03-05");
  EXPECT_EQ(berlin.dayKey(utc(2025, 3, 5, 23)), "2025-03-06");
}

TEST(DeviceCalendar, WeekdayNumbersStartOnSundayWhateverTheFirstDayOfWeek) {
  // 2025-03-02 is a Sunday, 2025-03-03 a Monday, 2025-03-08 a Saturday.
  for (const char* locale : {"en_US", "de_DE", "fr_FR@fw=mon", "en_GB", "th_TH", "ar_EG", "en_US@fw=sat"}) {
    const DeviceCalendar calendar = calendarFor("UTC", locale);
    EXPECT_EQ(calendar.weekdayNumber(utc(2025, 3, 2, 12)), 1) << locale;
    EXPECT_EQ(calendar.weekdayNumber(utc(2025, 3, 3, 12)), 2) << locale;
    EXPECT_EQ(calendar.weekdayNumber(utc(2025, 3, 8, 12)), 7) << locale;
  }
  // The weekday is the local one: Saturday 23:30 UTC is already Sunday in Tokyo.
  EXPECT_EQ(calendarFor("Asia/Tokyo", "ja_JP").weekdayNumber(utc(2025, 3, 1, 23, 30)), 1);
}

TEST(DeviceCalendar, RemoveTimeStampGivesLocalMidnight) {
  const struct {
    const char* timeZone;
    const char* locale;
    const char* calendar;
    Instant instant;
    Instant start;
  } cases[] = {
      {"Europe/Berlin", "de_DE", "", utc(2025, 3, 5, 15, 20, 7), utc(2025, 3, 4, 23)},
      {"Europe/Berlin", "de_DE", "", utc(2025, 3, 30, 12), utc(2025, 3, 29, 23)},  // the day clocks jump
      {"America/New_York", "en_US", "", utc(2025, 3, 5, 3), utc(2025, 3, 4, 5)},
      {"Asia/Bangkok", "th_TH", "", utc(2025, 3, 5, 12), utc(2025, 3, 4, 17)},
  };
  for (const auto& c : cases) {
    const DeviceCalendar calendar = calendarFor(c.timeZone, c.locale, c.calendar);
    EXPECT_EQ(calendar.removeTimeStamp(c.instant), c.start) << c.timeZone << " " << c.locale;
    EXPECT_EQ(calendar.removeTimeStampSafe(c.instant), c.start) << c.timeZone << " " << c.locale;
  }
}

TEST(DeviceCalendar, RemoveTimeStampKeepsAnEarlierJapaneseEra) {
  // Heisei 30 (2018) rebuilt from year, month and day alone would land in Reiwa 30 (2048).
  const DeviceCalendar japanese = calendarFor("Asia/Tokyo", "ja_JP", "japanese");
  EXPECT_EQ(japanese.dayKey(utc(2018, 3, 5, 12)), "0030-03-05");
  EXPECT_EQ(japanese.removeTimeStamp(utc(2018, 3, 5, 12)), utc(2018, 3, 4, 15));
}

TEST(DeviceCalendar, AddingDaysKeepsWallTimeAcrossDaylightSaving) {
  const DeviceCalendar berlin = calendarFor("Europe/Berlin", "de_DE");
  // Saturday 12:00 CET plus one day is Sunday 12:00 CEST: 23 hours later.
  EXPECT_EQ(berlin.addingDays(utc(2025, 3, 29, 11), 1), utc(2025, 3, 30, 10));
  EXPECT_EQ(berlin.addingDays(utc(2025, 3, 30, 10), -1), utc(2025, 3, 29, 11));
  EXPECT_EQ(berlin.addingDays(utc(2025, 3, 5, 11) + microseconds{1234}, 0),
            utc(2025, 3, 5, 11) + microseconds{1234});
  EXPECT_EQ(berlin.dayKey(berlin.addingDays(utc(2025, 12, 31, 11), 1)), "2026-01-01");
}

TEST(DeviceCalendar, NowComesFromItsClock) {
  auto clock = std::make_shared<FixedWallClock>(utc(2025, 3, 5, 12));
  const DeviceCalendar calendar({"UTC", "en_US", ""}, clock);
  clock->advance(hours{13});
  EXPECT_EQ(calendar.now(), utc(2025, 3, 6, 1));
  EXPECT_EQ(calendar.dayKey(calendar.now()), "2025-03-06");
}

struct Environment {
  const char* tz;
  const char* lcAll;
  const char* lcTime;
  const char* lang;
};

void apply(const Environment& environment) {
  const std::pair<const char*, const char*> variables[] = {{"TZ", environment.tz},
                                                           {"LC_ALL", environment.lcAll},
                                                           {"LC_TIME", environment.lcTime},
                                                           {"LANG", environment.lang}};
  for (const auto& [name, value] : variables) {
    if (value != nullptr) {
      setenv(name, value, 1);
    } else {
      unsetenv(name);
    }
  }
}

TEST(CalendarSettings, FromEnvironmentResolvesZoneLocaleAndCalendar) {
  const struct {
    Environment environment;
    CalendarSettings settings;
  } cases[] = {
      {{"Europe/Berlin", nullptr, nullptr, "de_DE.UTF-8"}, {"Europe/Berlin", "de_DE", "gregorian"}},
      {{":Asia/Tokyo", "ja_JP.UTF-8", nullptr, "de_DE.UTF-8"}, {"Asia/Tokyo", "ja_JP", "gregorian"}},
      {{"/usr/share/zoneinfo/Asia/Bangkok", nullptr, "th_TH.UTF-8", "en_US.UTF-8"},
       {"Asia/Bangkok", "th_TH", "buddhist"}},
      {{"", "", "", "ja_JP@calendar=japanese"}, {"UTC", "ja_JP", "japanese"}},
      {{"UTC", nullptr, nullptr, nullptr}, {"UTC", "en_US_POSIX", "gregorian"}},
      {{"UTC", "C.UTF-8", nullptr, "fr_FR.UTF-8"}, {"UTC", "en_US_POSIX", "gregorian"}},
  };
  for (const auto& c : cases) {
    apply(c.environment);
    EXPECT_EQ(CalendarSettings::fromEnvironment(), c.settings)
        << c.environment.tz << " " << c.environment.lang;
  }
}

TEST(CalendarSettings, KnowsTimeZonesOfTheDatabaseOnly) {
  for (const char* zone : {"UTC", "Europe/Berlin", "America/Argentina/Buenos_Aires", "EST5EDT", "GMT+3"}) {
    EXPECT_TRUE(CalendarSettings::isKnownTimeZone(zone)) << zone;
  }
  for (const char* zone : {"", "Mars/Olympus_Mons", "Europe/berlin ", "Etc/Unknown"}) {
    EXPECT_FALSE(CalendarSettings::isKnownTimeZone(zone)) << zone;
  }
}

TEST(CalendarSettings, EmptyMembersAreFilledFromTheEnvironment) {
  apply({"Asia/Bangkok", nullptr, nullptr, "th_TH.UTF-8"});
  const DeviceCalendar calendar({"", "", ""}, std::make_shared<FixedWallClock>(utc(2025, 3, 5, 12)));
  EXPECT_EQ(calendar.settings(), (CalendarSettings{"Asia/Bangkok", "th_TH", "buddhist"}));
  EXPECT_EQ(calendar.dayKey(calendar.now()), "2568-03-05");
  const DeviceCalendar gregorianThai({"", "", "gregorian"},
                                     std::make_shared<FixedWallClock>(utc(2025, 3, 5, 12)));
  EXPECT_EQ(gregorianThai.dayKey(gregorianThai.now()), "2025-03-05");
}

}  // namespace
}  // namespace pellory::calendar
