#include "platform/calendar/device_calendar.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <thread>
#include <vector>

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

// The calendar and formatters are made once and shared by copies; ICU's change as they work, so threads
// that shared one would write each other's dates.
TEST(DeviceCalendar, DayKeysFromManyThreadsAtOnceAreEachTheirOwnDay) {
  const DeviceCalendar shared = calendarFor("Asia/Tehran", "fa_IR");
  const std::vector<std::pair<Instant, std::string>> days = {{utc(2025, 3, 5, 12), "۱۴۰۳-۱۲-۱۵"},
                                                             {utc(2025, 3, 21, 12), "۱۴۰۴-۰۱-۰۱"},
                                                             {utc(2027, 1, 4, 12), "۱۴۰۵-۱۰-۱۴"}};
  std::vector<int> wrong(8, 0);
  std::vector<std::thread> threads;
  for (std::size_t t = 0; t < wrong.size(); ++t) {
    threads.emplace_back([&, t, calendar = shared] {
      for (int i = 0; i < 400; ++i) {
        const auto& [instant, key] = days[(t + static_cast<std::size_t>(i)) % days.size()];
        const DeviceCalendar& use = i % 2 == 0 ? shared : calendar;
        if (use.dayKey(instant) != key || use.weekdayNumber(instant) != shared.weekdayNumber(instant)) {
          ++wrong[t];
        }
      }
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(wrong, std::vector<int>(8, 0));
}

TEST(DeviceCalendar, DayKeyInEachCalendarPutsTheDevicesCalendarFirst) {
  const Instant day = utc(2027, 1, 4, 12);
  EXPECT_EQ(calendarFor("Africa/Cairo", "ar_EG").dayKeyInEachCalendar(day),
            (std::vector<std::string>{"2027-01-04", "2570-01-04", "0009-01-04", "0116-01-04", "1405-10-14",
                                      "1448-07-26", "5787-04-25", "1948-10-14"}));
  EXPECT_EQ(calendarFor("Asia/Tehran", "fa_IR").dayKeyInEachCalendar(day).front(), "1405-10-14");
  EXPECT_EQ(calendarFor("Asia/Bangkok", "th_TH").dayKeyInEachCalendar(day).front(), "2570-01-04");
  // A calendar not in the list is left out: its keys stay its own.
  EXPECT_EQ(calendarFor("Asia/Shanghai", "zh_CN@calendar=chinese").dayKeyInEachCalendar(day).front(),
            "2027-01-04");
  // The day is the time zone's: Tokyo's 4 January begins on the 3rd in UTC.
  EXPECT_EQ(calendarFor("Asia/Tokyo", "ja_JP@calendar=japanese").dayKeyInEachCalendar(utc(2027, 1, 3, 16))[0],
            "0009-01-04");
}

// A key in one calendar must never be taken for another day's key in another: their years lie apart.
TEST(DeviceCalendar, NoDayKeyInAnyCalendarNamesTwoDaysWithinTwentyYears) {
  const DeviceCalendar calendar = calendarFor("UTC", "en_US");
  std::map<std::string, Instant> dayOfKey;
  int clashes = 0;
  for (Instant day = utc(2017, 1, 1, 12); day < utc(2037, 1, 1); day += days{1}) {
    for (const std::string& key : calendar.dayKeyInEachCalendar(day)) {
      const auto [found, added] = dayOfKey.emplace(key, day);
      if (!added && found->second != day) ++clashes;
    }
  }
  EXPECT_EQ(clashes, 0);
  EXPECT_EQ(dayOfKey.size(), 8u * 7305u);
}

// A calendar remembers the keys of the days it met with the instants each day spans. Where a transition
// skips or repeats midnight, a day's first instant is not "00:00 under the calendar's defaults": a
// remembered span reaching past its day would give the next day's first hour the previous day's key.
TEST(DeviceCalendar, RememberedDayKeysEndWhereTheirDayEndsAcrossMidnightTransitions) {
  const struct {
    const char* timeZone;
    Instant transition;
  } cases[] = {
      {"America/Santiago", utc(2024, 9, 8, 4)},   // 00:00 skipped to 01:00
      {"America/Santiago", utc(2024, 4, 7, 3)},   // 24:00 back to 23:00: the evening comes twice
      {"America/Havana", utc(2024, 3, 10, 5)},    // 00:00 skipped
      {"America/Havana", utc(2024, 11, 3, 5)},    // 01:00 back to 00:00: midnight comes twice
      {"Africa/Cairo", utc(2024, 4, 25, 22)},     // 00:00 skipped
      {"America/Asuncion", utc(2024, 3, 24, 3)},  // 24:00 back to 23:00
      {"Pacific/Apia", utc(2011, 12, 30, 10)},    // the whole of 30 December skipped
  };
  for (const auto& c : cases) {
    for (const int direction : {1, -1}) {
      const DeviceCalendar remembering = calendarFor(c.timeZone, "en_US");
      for (int step = 0; step <= 2 * 26 * 4; ++step) {
        const Instant instant = c.transition + minutes{direction * (15 * step - 26 * 60)};
        EXPECT_EQ(remembering.dayKey(instant), calendarFor(c.timeZone, "en_US").dayKey(instant))
            << c.timeZone << " at " << instant.time_since_epoch().count() << " going " << direction;
      }
    }
  }
}

// Formatters are kept per pattern: each call gets its own pattern's, whatever came before.
TEST(DeviceCalendar, FormattedUsesEachPatternAsGiven) {
  const DeviceCalendar calendar = calendarFor("UTC", "en_US");
  EXPECT_EQ(calendar.formatted(utc(2025, 3, 5, 12), "d MMMM"), "5 March");
  EXPECT_EQ(calendar.formatted(utc(2025, 3, 5, 12), "dd"), "05");
  EXPECT_EQ(calendar.dayKey(utc(2025, 3, 5, 12)), "2025-03-05");
  EXPECT_EQ(calendar.formatted(utc(2025, 12, 25, 12), "d MMMM"), "25 December");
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
