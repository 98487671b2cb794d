#include "platform/calendar/device_calendar.h"

#include <unicode/calendar.h>
#include <unicode/dtfmtsym.h>
#include <unicode/locid.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>

#include <cstdlib>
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

// A fresh calendar per call: the settings are plain values, and nothing ICU-side is shared between threads.
std::unique_ptr<icu::Calendar> makeCalendar(const CalendarSettings& settings, Instant instant,
                                            UErrorCode& status) {
  icu::TimeZone* zone = icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(settings.timeZone));
  std::unique_ptr<icu::Calendar> calendar(
      icu::Calendar::createInstance(zone, localeWithCalendar(settings), status));
  if (U_FAILURE(status)) return nullptr;
  const auto millis = std::chrono::floor<std::chrono::milliseconds>(instant.time_since_epoch());
  calendar->setTime(static_cast<UDate>(millis.count()), status);
  return calendar;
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
    : settings_(resolved(std::move(settings))), clock_(std::move(clock)) {}

DeviceCalendar DeviceCalendar::current() {
  return DeviceCalendar(CalendarSettings::fromEnvironment(), std::make_shared<SystemWallClock>());
}

Instant DeviceCalendar::now() const {
  return clock_->now();
}

std::string DeviceCalendar::dayKey(Instant instant) const {
  return formatted(instant, "yyyy-MM-dd");
}

std::string DeviceCalendar::formatted(Instant instant, std::string_view pattern) const {
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<icu::Calendar> calendar = makeCalendar(settings_, instant, status);
  if (U_FAILURE(status)) return {};
  const UDate date = calendar->getTime(status);
  icu::SimpleDateFormat format(
      icu::UnicodeString::fromUTF8(icu::StringPiece(pattern.data(), static_cast<int32_t>(pattern.size()))),
      localeWithCalendar(settings_), status);
  if (U_FAILURE(status)) return {};
  format.adoptCalendar(calendar.release());
  icu::UnicodeString text;
  format.format(date, text);
  std::string out;
  text.toUTF8String(out);
  return out;
}

std::vector<std::string> DeviceCalendar::shortStandaloneWeekdaySymbols() const {
  UErrorCode status = U_ZERO_ERROR;
  const icu::DateFormatSymbols symbols(localeWithCalendar(settings_), status);
  int32_t count = 0;
  const icu::UnicodeString* names =
      symbols.getWeekdays(count, icu::DateFormatSymbols::STANDALONE, icu::DateFormatSymbols::ABBREVIATED);
  std::vector<std::string> weekdays;
  // ICU's list is indexed by the weekday number itself (its slot 0 is empty).
  for (int32_t i = 1; U_SUCCESS(status) && i < count && i <= 7; ++i) {
    std::string name;
    names[i].toUTF8String(name);
    weekdays.push_back(std::move(name));
  }
  return weekdays;
}

int DeviceCalendar::weekdayNumber(Instant instant) const {
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<icu::Calendar> calendar = makeCalendar(settings_, instant, status);
  if (U_FAILURE(status)) return -1;
  // ICU numbers UCAL_DAY_OF_WEEK 1 = Sunday … 7 = Saturday in every calendar; the first day of the
  // week only changes week-of-year fields.
  const int weekday = calendar->get(UCAL_DAY_OF_WEEK, status);
  return U_SUCCESS(status) ? weekday : -1;
}

std::optional<Instant> DeviceCalendar::removeTimeStamp(Instant instant) const {
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<icu::Calendar> calendar = makeCalendar(settings_, instant, status);
  if (U_FAILURE(status)) return std::nullopt;
  // Clearing the time fields keeps the era (and a lunisolar calendar's cycle and leap month), which a
  // rebuild from year, month and day alone would lose: in the Japanese calendar, Heisei 30 rebuilt
  // without its era lands in Reiwa 30, thirty years later.
  for (UCalendarDateFields field : {UCAL_HOUR_OF_DAY, UCAL_MINUTE, UCAL_SECOND, UCAL_MILLISECOND}) {
    calendar->set(field, 0);
  }
  const UDate start = calendar->getTime(status);
  if (U_FAILURE(status)) return std::nullopt;
  return instantOf(start);
}

Instant DeviceCalendar::removeTimeStampSafe(Instant instant) const {
  return removeTimeStamp(instant).value_or(instant);
}

Instant DeviceCalendar::addingDays(Instant instant, int days) const {
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<icu::Calendar> calendar = makeCalendar(settings_, instant, status);
  if (U_FAILURE(status)) return instant;
  calendar->add(UCAL_DATE, days, status);
  const UDate moved = calendar->getTime(status);
  if (U_FAILURE(status)) return instant;
  // Keep the sub-millisecond part that ICU's millisecond dates cannot carry.
  const auto millis = std::chrono::floor<std::chrono::milliseconds>(instant.time_since_epoch());
  return instantOf(moved) + (instant.time_since_epoch() - millis);
}

}  // namespace pellory::calendar
