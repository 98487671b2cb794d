#include "platform/calendar/device_calendar.h"

#include <unicode/calendar.h>
#include <unicode/dtfmtsym.h>
#include <unicode/locid.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <map>
#include <mutex>
#include <string_view>

#include "platform/calendar/icu_locale_id.h"
#include "platform/calendar/system_wall_clock.h"

namespace pellory::calendar {
namespace {

const char* nonEmptyEnvironment(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr && *value != '\0' ? value : nullptr;
}

// TZ as the C library reads it: ":Europe/Berlin" and a path into the zoneinfo tree name the same zone as
// "Europe/Berlin"; an empty TZ means UTC; an unset TZ means the host's zone.
std::string environmentTimeZone() {
  const char* tz = std::getenv("TZ");
  if (tz == nullptr) {
    std::unique_ptr<icu::TimeZone> host(icu::TimeZone::detectHostTimeZone());
    icu::UnicodeString id;
    std::string text;
    host->getID(id).toUTF8String(text);
    // A host without a zone setting (a bare container) behaves as UTC; say so rather than "Etc/Unknown".
    return text == UCAL_UNKNOWN_ZONE_ID ? std::string("UTC") : text;
  }
  std::string_view text(tz);
  if (text.starts_with(':')) text.remove_prefix(1);
  if (const auto tree = text.find("zoneinfo/"); text.starts_with('/') && tree != std::string_view::npos) {
    text.remove_prefix(tree + std::string_view("zoneinfo/").size());
  }
  return text.empty() ? std::string("UTC") : std::string(text);
}

// The locale of date formatting: LC_ALL overrides LC_TIME, which overrides LANG.
std::string environmentLocale() {
  for (const char* name : {"LC_ALL", "LC_TIME", "LANG"}) {
    if (const char* value = nonEmptyEnvironment(name)) return value;
  }
  return "C";
}

icu::Locale localeWithCalendar(const CalendarSettings& settings) {
  icu::Locale locale(settings.locale.c_str());
  UErrorCode status = U_ZERO_ERROR;
  locale.setKeywordValue("calendar", settings.calendar.c_str(), status);
  return locale;
}

// ICU calendars and formatters change as they work (a formatter sets its calendar to the date it writes),
// so one is never used by two threads at once. A pool keeps the ones made and lends each to one caller at a
// time; a caller that finds none idle gets a clone of the prototype (the prototype itself is never lent),
// and gives it back afterwards. Clones are made under the pool's lock: cloning reads the prototype, and
// nothing else may touch it meanwhile.
template <class T>
class LendingPool {
 public:
  explicit LendingPool(std::unique_ptr<T> prototype) : prototype_(std::move(prototype)) {}

  class Lease {
   public:
    Lease(LendingPool& pool, std::unique_ptr<T> item) : pool_(pool), item_(std::move(item)) {}
    Lease(const Lease&) = delete;
    Lease& operator=(const Lease&) = delete;
    ~Lease() { pool_.giveBack(std::move(item_)); }
    T& operator*() const { return *item_; }
    T* operator->() const { return item_.get(); }

   private:
    LendingPool& pool_;
    std::unique_ptr<T> item_;
  };

  // Whether the prototype could be made; a pool without one lends nothing.
  bool usable() const { return prototype_ != nullptr; }

  Lease borrow() {
    std::lock_guard lock(mutex_);
    if (!idle_.empty()) {
      std::unique_ptr<T> item = std::move(idle_.back());
      idle_.pop_back();
      return Lease(*this, std::move(item));
    }
    return Lease(*this, std::unique_ptr<T>(prototype_->clone()));
  }

 private:
  // As many idle ones as threads that commonly use one calendar at once; more are dropped when given back.
  static constexpr std::size_t kMostIdle = 8;

  void giveBack(std::unique_ptr<T> item) {
    std::lock_guard lock(mutex_);
    if (item != nullptr && idle_.size() < kMostIdle) idle_.push_back(std::move(item));
  }

  std::mutex mutex_;
  const std::unique_ptr<T> prototype_;
  std::vector<std::unique_ptr<T>> idle_;
};

std::unique_ptr<icu::Calendar> makeCalendar(const CalendarSettings& settings) {
  UErrorCode status = U_ZERO_ERROR;
  icu::TimeZone* zone = icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(settings.timeZone));
  std::unique_ptr<icu::Calendar> calendar(
      icu::Calendar::createInstance(zone, localeWithCalendar(settings), status));
  return U_SUCCESS(status) ? std::move(calendar) : nullptr;
}

// A formatter of the pattern that works with the settings' calendar and time zone; none for a pattern ICU
// refuses.
std::unique_ptr<icu::SimpleDateFormat> makeFormatter(const CalendarSettings& settings,
                                                     const icu::Calendar& calendar,
                                                     std::string_view pattern) {
  UErrorCode status = U_ZERO_ERROR;
  auto format = std::make_unique<icu::SimpleDateFormat>(
      icu::UnicodeString::fromUTF8(icu::StringPiece(pattern.data(), static_cast<int32_t>(pattern.size()))),
      localeWithCalendar(settings), status);
  if (U_FAILURE(status)) return nullptr;
  format->adoptCalendar(calendar.clone());
  return format;
}

UDate udateOf(Instant instant) {
  const auto millis = std::chrono::floor<std::chrono::milliseconds>(instant.time_since_epoch());
  return static_cast<UDate>(millis.count());
}

Instant instantOf(UDate date) {
  return Instant{std::chrono::microseconds{static_cast<std::int64_t>(date) * 1000}};
}

CalendarSettings resolved(CalendarSettings settings) {
  if (settings.timeZone.empty()) settings.timeZone = environmentTimeZone();
  if (settings.locale.empty()) settings.locale = environmentLocale();
  icu::Locale locale(icuLocaleID(settings.locale).c_str());
  UErrorCode status = U_ZERO_ERROR;
  if (settings.calendar.empty()) {
    // The locale names its calendar (a keyword) or has a customary one (Thailand's is Buddhist).
    std::unique_ptr<icu::Calendar> calendar(icu::Calendar::createInstance(locale, status));
    settings.calendar = U_SUCCESS(status) ? calendar->getType() : "gregorian";
  }
  status = U_ZERO_ERROR;
  locale.setKeywordValue("calendar", nullptr, status);
  settings.locale = locale.getName();
  return settings;
}

}  // namespace

// The calendars whose day keys are taken for the same day's, whatever calendar the device uses: those some
// locale uses by default (Gregorian, Buddhist in Thailand, Persian in Iran and Afghanistan, Umm al-Qura in
// Saudi Arabia) and those people commonly choose. Their years lie far apart (about 2027, 2570, 9, 116,
// 1405, 1448, 5787 and 1948 now), so no day's key in one is another near day's key in another. Left out,
// as their keys would be taken for other days: the other Islamic calendars (a day before or after Umm
// al-Qura's), Ethiopic (its years trail the Gregorian by seven or eight), and Chinese and Dangi (years
// counted in cycles of sixty, with leap months).
constexpr const char* kCalendarsOfDayKeys[] = {"gregorian", "buddhist",         "japanese", "roc",
                                               "persian",   "islamic-umalqura", "hebrew",   "indian"};

// Made with the calendar, on first use of any of them; the formatters per pattern on first use of each.
struct DeviceCalendar::Formatters {
  explicit Formatters(const CalendarSettings& settings) : settings(settings) {}

  // The calendar pool, or nothing when ICU cannot make the settings' calendar.
  LendingPool<icu::Calendar>* calendars() {
    std::call_once(calendarMade, [&] { calendarPool.emplace(makeCalendar(settings)); });
    return calendarPool->usable() ? &*calendarPool : nullptr;
  }

  // use(calendar, status) with a calendar set to the instant; the fallback when no calendar can be made or
  // set, or when use leaves status failed.
  template <class Result, class Use>
  Result withCalendarAt(Instant instant, Result fallback, Use use) {
    LendingPool<icu::Calendar>* pool = calendars();
    if (pool == nullptr) return fallback;
    const auto calendar = pool->borrow();
    UErrorCode status = U_ZERO_ERROR;
    calendar->setTime(udateOf(instant), status);
    if (U_FAILURE(status)) return fallback;
    Result result = use(*calendar, status);
    return U_SUCCESS(status) ? result : fallback;
  }

  // The formatter pool of the pattern, or nothing when the pattern or the calendar cannot be used.
  LendingPool<icu::SimpleDateFormat>* formatters(std::string_view pattern) {
    LendingPool<icu::Calendar>* calendar = calendars();
    if (calendar == nullptr) return nullptr;
    std::lock_guard lock(patternsMutex);
    auto found = patterns.find(pattern);
    if (found == patterns.end()) {
      auto pool = std::make_unique<LendingPool<icu::SimpleDateFormat>>(
          makeFormatter(settings, *calendar->borrow(), pattern));
      found = patterns.emplace(std::string(pattern), std::move(pool)).first;
    }
    return found->second->usable() ? found->second.get() : nullptr;
  }

  const CalendarSettings settings;
  std::once_flag calendarMade;
  std::optional<LendingPool<icu::Calendar>> calendarPool;
  std::mutex patternsMutex;
  // Pools stay where they were made (held by pointer), so a pool found stays valid while others are added.
  std::map<std::string, std::unique_ptr<LendingPool<icu::SimpleDateFormat>>, std::less<>> patterns;
  // The calendars of kCalendarsOfDayKeys with Latin digits, in this time zone; this calendar's first.
  const std::vector<DeviceCalendar>& calendarsOfDayKeys(const std::shared_ptr<const WallClock>& clock) {
    std::call_once(calendarsOfDayKeysMade, [&] {
      std::vector<std::string> types;
      if (std::ranges::find(kCalendarsOfDayKeys, settings.calendar) != std::end(kCalendarsOfDayKeys)) {
        types.push_back(settings.calendar);
      }
      for (const char* type : kCalendarsOfDayKeys) {
        if (type != settings.calendar) types.emplace_back(type);
      }
      for (const std::string& type : types) {
        otherCalendars.emplace_back(CalendarSettings{settings.timeZone, "en_US_POSIX", type}, clock);
      }
    });
    return otherCalendars;
  }

  std::once_flag calendarsOfDayKeysMade;
  std::vector<DeviceCalendar> otherCalendars;
  std::once_flag weekdaysMade;
  std::vector<std::string> shortStandaloneWeekdays;

  // The day keys of the days met last, with the instants their days span, so that the many keys of one
  // day (every row of a page asks for its day's) cost a look into a few entries. The newest replaces the
  // oldest.
  struct KnownDay {
    UDate start = 0;  // the first millisecond of the local day
    UDate end = 0;    // the first millisecond of the next
    std::string key;
  };
  static constexpr std::size_t kKnownDays = 8;
  std::mutex knownDaysMutex;
  std::array<KnownDay, kKnownDays> knownDays;
  std::size_t knownDaysUsed = 0;

  std::optional<std::string> knownKey(UDate date) {
    std::lock_guard lock(knownDaysMutex);
    for (std::size_t i = 0; i < std::min(knownDaysUsed, kKnownDays); ++i) {
      if (knownDays[i].start <= date && date < knownDays[i].end) return knownDays[i].key;
    }
    return std::nullopt;
  }

  void remember(UDate date, const std::string& key) {
    // The local day's first and next day's first instant: midnight, or where a transition skips midnight,
    // the first wall time after it; where midnight comes twice, the first. (The calendar's defaults would
    // take the later midnight, or a skipped one as if the transition had not come, and so misplace where
    // one day ends and the next begins.)
    const auto bounds = withCalendarAt(
        instantOf(date), std::optional<std::pair<UDate, UDate>>(),
        [](icu::Calendar& calendar, UErrorCode& status) {
          calendar.setRepeatedWallTimeOption(UCAL_WALLTIME_FIRST);
          calendar.setSkippedWallTimeOption(UCAL_WALLTIME_NEXT_VALID);
          const auto startOfDay = [&] {
            for (UCalendarDateFields field : {UCAL_HOUR_OF_DAY, UCAL_MINUTE, UCAL_SECOND, UCAL_MILLISECOND}) {
              calendar.set(field, 0);
            }
            return calendar.getTime(status);
          };
          const UDate start = startOfDay();
          calendar.add(UCAL_DATE, 1, status);
          const UDate end = startOfDay();
          calendar.setRepeatedWallTimeOption(UCAL_WALLTIME_LAST);
          calendar.setSkippedWallTimeOption(UCAL_WALLTIME_LAST);
          return std::optional<std::pair<UDate, UDate>>(std::pair(start, end));
        });
    if (!bounds || !(bounds->first <= date && date < bounds->second)) return;
    std::lock_guard lock(knownDaysMutex);
    knownDays[knownDaysUsed++ % kKnownDays] = {bounds->first, bounds->second, key};
  }
};

CalendarSettings CalendarSettings::fromEnvironment() {
  return resolved({});
}

bool CalendarSettings::isKnownTimeZone(const std::string& timeZone) {
  const std::unique_ptr<icu::TimeZone> zone(
      icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(timeZone)));
  icu::UnicodeString id;
  return zone->getID(id) != icu::UnicodeString(UCAL_UNKNOWN_ZONE_ID, -1, US_INV);
}

DeviceCalendar::DeviceCalendar(CalendarSettings settings, std::shared_ptr<const WallClock> clock)
    : settings_(resolved(std::move(settings))),
      clock_(std::move(clock)),
      formatters_(std::make_shared<Formatters>(settings_)) {}

DeviceCalendar DeviceCalendar::current() {
  return DeviceCalendar(CalendarSettings::fromEnvironment(), std::make_shared<SystemWallClock>());
}

Instant DeviceCalendar::now() const {
  return clock_->now();
}

std::string DeviceCalendar::dayKey(Instant instant) const {
  const UDate date = udateOf(instant);
  if (std::optional<std::string> known = formatters_->knownKey(date)) return std::move(*known);
  std::string key = formatted(instant, "yyyy-MM-dd");
  if (!key.empty()) formatters_->remember(date, key);
  return key;
}

std::vector<std::string> DeviceCalendar::dayKeyInEachCalendar(Instant instant) const {
  std::vector<std::string> keys;
  for (const DeviceCalendar& calendar : formatters_->calendarsOfDayKeys(clock_)) {
    keys.push_back(calendar.dayKey(instant));
  }
  return keys;
}

std::vector<Instant> DeviceCalendar::startsOfDateInEachCalendar(int year, int month, int day,
                                                                Instant near) const {
  std::vector<Instant> starts;
  for (const DeviceCalendar& calendar : formatters_->calendarsOfDayKeys(clock_)) {
    const std::optional<Instant> start = calendar.formatters_->withCalendarAt(
        near, std::optional<Instant>(), [&](icu::Calendar& set, UErrorCode& status) {
          // Strict for once, so that a date the calendar does not have (a 31st of a 30-day month) fails
          // instead of rolling over; the calendar goes back to the pool as lenient as it came.
          const UBool lenient = set.isLenient();
          set.setLenient(false);
          set.set(UCAL_YEAR, year);
          set.set(UCAL_MONTH, month - 1);
          set.set(UCAL_DATE, day);
          for (UCalendarDateFields field : {UCAL_HOUR_OF_DAY, UCAL_MINUTE, UCAL_SECOND, UCAL_MILLISECOND}) {
            set.set(field, 0);
          }
          const UDate date = set.getTime(status);
          set.setLenient(lenient);
          return std::optional<Instant>(instantOf(date));
        });
    if (start) starts.push_back(*start);
  }
  return starts;
}

std::string DeviceCalendar::formatted(Instant instant, std::string_view pattern) const {
  LendingPool<icu::SimpleDateFormat>* pool = formatters_->formatters(pattern);
  if (pool == nullptr) return {};
  icu::UnicodeString text;
  pool->borrow()->format(udateOf(instant), text);
  std::string out;
  text.toUTF8String(out);
  return out;
}

std::vector<std::string> DeviceCalendar::shortStandaloneWeekdaySymbols() const {
  std::call_once(formatters_->weekdaysMade, [&] {
    UErrorCode status = U_ZERO_ERROR;
    const icu::DateFormatSymbols symbols(localeWithCalendar(settings_), status);
    int32_t count = 0;
    const icu::UnicodeString* names =
        symbols.getWeekdays(count, icu::DateFormatSymbols::STANDALONE, icu::DateFormatSymbols::ABBREVIATED);
    // ICU's list is indexed by the weekday number itself (its slot 0 is empty).
    for (int32_t i = 1; U_SUCCESS(status) && i < count && i <= 7; ++i) {
      std::string name;
      names[i].toUTF8String(name);
      formatters_->shortStandaloneWeekdays.push_back(std::move(name));
    }
  });
  return formatters_->shortStandaloneWeekdays;
}

int DeviceCalendar::weekdayNumber(Instant instant) const {
  // ICU numbers UCAL_DAY_OF_WEEK 1 = Sunday … 7 = Saturday in every calendar; the first day of the
  // week only changes week-of-year fields.
  return formatters_->withCalendarAt(instant, -1, [](icu::Calendar& calendar, UErrorCode& status) {
    return calendar.get(UCAL_DAY_OF_WEEK, status);
  });
}

std::optional<Instant> DeviceCalendar::removeTimeStamp(Instant instant) const {
  // Clearing the time fields keeps the era (and a lunisolar calendar's cycle and leap month), which a
  // rebuild from year, month and day alone would lose: in the Japanese calendar, Heisei 30 rebuilt
  // without its era lands in Reiwa 30, thirty years later.
  return formatters_->withCalendarAt(
      instant, std::optional<Instant>(), [](icu::Calendar& calendar, UErrorCode& status) {
        for (UCalendarDateFields field : {UCAL_HOUR_OF_DAY, UCAL_MINUTE, UCAL_SECOND, UCAL_MILLISECOND}) {
          calendar.set(field, 0);
        }
        return std::optional<Instant>(instantOf(calendar.getTime(status)));
      });
}

Instant DeviceCalendar::removeTimeStampSafe(Instant instant) const {
  return removeTimeStamp(instant).value_or(instant);
}

Instant DeviceCalendar::addingDays(Instant instant, int days) const {
  // Keep the sub-millisecond part that ICU's millisecond dates cannot carry.
  const auto rest =
      instant.time_since_epoch() - std::chrono::floor<std::chrono::milliseconds>(instant.time_since_epoch());
  return formatters_->withCalendarAt(instant, instant, [&](icu::Calendar& calendar, UErrorCode& status) {
    calendar.add(UCAL_DATE, days, status);
    return instantOf(calendar.getTime(status)) + rest;
  });
}

}  // namespace pellory::calendar
