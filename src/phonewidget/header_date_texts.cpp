#include "phonewidget/header_date_texts.h"

#include <unicode/brkiter.h>
#include <unicode/dtfmtsym.h>
#include <unicode/dtptngen.h>
#include <unicode/gregocal.h>
#include <unicode/locid.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>

#include <chrono>
#include <memory>

#include "platform/calendar/icu_locale_id.h"

namespace pellory::phonewidget {
namespace {

std::string utf8(const icu::UnicodeString& text) {
  std::string out;
  text.toUTF8String(out);
  return out;
}

icu::Locale languageLocale(const std::vector<std::string>& preferredLanguages) {
  std::string language = preferredLanguages.empty() ? "en" : preferredLanguages.front();
  // Language tags ("de-DE") and POSIX names ("de_DE.UTF-8") both reach ICU's own form.
  for (char& c : language) {
    if (c == '-') c = '_';
  }
  return icu::Locale(calendar::icuLocaleID(language).c_str());
}

UDate icuDate(calendar::Instant instant) {
  return static_cast<UDate>(
      std::chrono::floor<std::chrono::milliseconds>(instant.time_since_epoch()).count());
}

}  // namespace

HeaderDateTexts headerDateTexts(calendar::Instant instant, const std::string& timeZone,
                                const std::vector<std::string>& preferredLanguages) {
  const icu::Locale locale = languageLocale(preferredLanguages);
  const icu::UnicodeString zoneID = icu::UnicodeString::fromUTF8(timeZone);
  UErrorCode status = U_ZERO_ERROR;

  icu::GregorianCalendar calendar(icu::TimeZone::createTimeZone(zoneID), locale, status);
  calendar.setFirstDayOfWeek(UCAL_MONDAY);
  calendar.setTime(icuDate(instant), status);
  const int day = calendar.get(UCAL_DATE, status);
  const int weekday = calendar.get(UCAL_DAY_OF_WEEK, status);  // 1 = Sunday … 7 = Saturday

  // ICU's weekday list is indexed by the weekday number itself (its slot 0 is empty).
  icu::DateFormatSymbols symbols(locale, status);
  int count = 0;
  const icu::UnicodeString* weekdays = symbols.getWeekdays(count);
  const std::string weekdayName =
      U_SUCCESS(status) && weekday > 0 && weekday < count ? utf8(weekdays[weekday]) : "";

  icu::SimpleDateFormat format(icu::UnicodeString(u"MMMM"), locale, status);
  format.adoptTimeZone(icu::TimeZone::createTimeZone(zoneID));
  icu::UnicodeString month;
  format.format(icuDate(instant), month);

  return {std::to_string(day), U_SUCCESS(status) ? utf8(month) : "", weekdayName};
}

std::string spokenDate(calendar::Instant instant, const std::string& timeZone,
                       const std::vector<std::string>& preferredLanguages) {
  const icu::Locale locale = languageLocale(preferredLanguages);
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<icu::DateTimePatternGenerator> patterns(
      icu::DateTimePatternGenerator::createInstance(locale, status));
  if (U_FAILURE(status)) return "";
  // The language's own order and punctuation of a weekday, a day and a month.
  const icu::UnicodeString pattern = patterns->getBestPattern(icu::UnicodeString(u"EEEEdMMMM"), status);
  icu::SimpleDateFormat format(pattern, locale, status);
  if (U_FAILURE(status)) return "";
  format.adoptTimeZone(icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(timeZone)));
  icu::UnicodeString text;
  format.format(icuDate(instant), text);
  return utf8(text);
}

std::string shortMonthName(const std::string& monthName) {
  const icu::UnicodeString text = icu::UnicodeString::fromUTF8(monthName);
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<icu::BreakIterator> characters(
      icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
  if (U_FAILURE(status)) return monthName;
  characters->setText(text);
  int32_t end = characters->first();
  for (int taken = 0; taken < 3 && end != icu::BreakIterator::DONE; ++taken) {
    const int32_t next = characters->next();
    if (next == icu::BreakIterator::DONE) break;
    end = next;
  }
  return utf8(text.tempSubString(0, end));
}

}  // namespace pellory::phonewidget
