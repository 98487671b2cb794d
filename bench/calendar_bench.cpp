// A day key with the calendar's kept formatter, against the baseline of a new ICU calendar and formatter
// for every key (what each call cost before), in the same run; the floor is writing the three numbers
// with snprintf. Two patterns of use: a new day at every call (each key formatted), and the instants of
// one day again and again, as the rows of a page ask (the key of the day remembered). Under the Persian
// calendar and digits too, and from several threads sharing one calendar (each borrows its own formatter).
#include <benchmark/benchmark.h>
#include <unicode/calendar.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>

#include <cstdio>
#include <memory>

#include "platform/calendar/device_calendar.h"
#include "platform/calendar/fixed_wall_clock.h"

namespace pellory::bench {
namespace {

using namespace std::chrono;

const calendar::Instant kNoon{sys_days{2027y / January / 4} + 12h};

calendar::DeviceCalendar deviceCalendar(const char* zone, const char* locale) {
  return calendar::DeviceCalendar({zone, locale, ""}, std::make_shared<calendar::FixedWallClock>(kNoon));
}

// The baseline: what a day key cost when every call made its calendar and formatter.
std::string dayKeyWithNewFormatter(const calendar::CalendarSettings& settings, calendar::Instant instant) {
  UErrorCode status = U_ZERO_ERROR;
  icu::Locale locale(settings.locale.c_str());
  locale.setKeywordValue("calendar", settings.calendar.c_str(), status);
  icu::TimeZone* zone = icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(settings.timeZone));
  std::unique_ptr<icu::Calendar> calendar(icu::Calendar::createInstance(zone, locale, status));
  const auto millis = floor<milliseconds>(instant.time_since_epoch());
  calendar->setTime(static_cast<UDate>(millis.count()), status);
  const UDate date = calendar->getTime(status);
  icu::SimpleDateFormat format(icu::UnicodeString("yyyy-MM-dd"), locale, status);
  format.adoptCalendar(calendar.release());
  icu::UnicodeString text;
  format.format(date, text);
  std::string out;
  text.toUTF8String(out);
  return out;
}

// Consecutive days, so no remembered key of one day could serve the next.
calendar::Instant dayAfter(std::int64_t round) {
  return kNoon + days{round % 3650};
}
// Instants a second apart within one day.
calendar::Instant sameDay(std::int64_t round) {
  return kNoon + seconds{round % 36000};
}

template <calendar::Instant (*instantOf)(std::int64_t)>
void runNewFormatter(benchmark::State& state, const char* zone, const char* locale) {
  const calendar::DeviceCalendar device = deviceCalendar(zone, locale);
  std::int64_t round = 0;
  for (auto _ : state)
    benchmark::DoNotOptimize(dayKeyWithNewFormatter(device.settings(), instantOf(round++)));
}

template <calendar::Instant (*instantOf)(std::int64_t)>
void runKeptFormatter(benchmark::State& state, const char* zone, const char* locale) {
  static const calendar::DeviceCalendar shared = deviceCalendar(zone, locale);
  const calendar::DeviceCalendar device = state.threads() > 1 ? shared : deviceCalendar(zone, locale);
  std::int64_t round = 0;
  for (auto _ : state) benchmark::DoNotOptimize(device.dayKey(instantOf(round++)));
}

void BM_DayKey_NewFormatterPerCall_enUS(benchmark::State& state) {
  runNewFormatter<sameDay>(state, "America/New_York", "en_US");
}
void BM_DayKey_KeptFormatter_NewDayEachCall_enUS(benchmark::State& state) {
  runKeptFormatter<dayAfter>(state, "America/New_York", "en_US");
}
void BM_DayKey_KeptFormatter_SameDay_enUS(benchmark::State& state) {
  runKeptFormatter<sameDay>(state, "America/New_York", "en_US");
}
void BM_DayKey_NewFormatterPerCall_faIR(benchmark::State& state) {
  runNewFormatter<sameDay>(state, "Asia/Tehran", "fa_IR");
}
void BM_DayKey_KeptFormatter_NewDayEachCall_faIR(benchmark::State& state) {
  runKeptFormatter<dayAfter>(state, "Asia/Tehran", "fa_IR");
}
void BM_DayKey_KeptFormatter_SameDay_faIR(benchmark::State& state) {
  runKeptFormatter<sameDay>(state, "Asia/Tehran", "fa_IR");
}

// The floor: three numbers written with the C library, no calendar at all.
void BM_DayKey_Floor_snprintf(benchmark::State& state) {
  std::int64_t round = 0;
  for (auto _ : state) {
    const year_month_day date{floor<days>(dayAfter(round++))};
    char key[16];
    std::snprintf(key, sizeof key, "%04d-%02u-%02u", static_cast<int>(date.year()),
                  static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()));
    benchmark::DoNotOptimize(key);
  }
}

void BM_WeekdayNumber_KeptCalendar(benchmark::State& state) {
  const calendar::DeviceCalendar device = deviceCalendar("America/New_York", "en_US");
  std::int64_t round = 0;
  for (auto _ : state) benchmark::DoNotOptimize(device.weekdayNumber(dayAfter(round++)));
}

BENCHMARK(BM_DayKey_NewFormatterPerCall_enUS)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DayKey_KeptFormatter_NewDayEachCall_enUS)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DayKey_KeptFormatter_NewDayEachCall_enUS)->Threads(4)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DayKey_KeptFormatter_SameDay_enUS)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DayKey_KeptFormatter_SameDay_enUS)->Threads(4)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DayKey_NewFormatterPerCall_faIR)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DayKey_KeptFormatter_NewDayEachCall_faIR)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DayKey_KeptFormatter_SameDay_faIR)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DayKey_Floor_snprintf)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_WeekdayNumber_KeptCalendar)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace pellory::bench

BENCHMARK_MAIN();
