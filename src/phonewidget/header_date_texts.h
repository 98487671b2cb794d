#pragma once

#include <string>
#include <vector>

#include "platform/calendar/instant.h"

namespace pellory::phonewidget {

// The date texts of the home-screen widgets' header for one instant, in one language.
struct HeaderDateTexts {
  std::string dayOfMonth;   // "17"
  std::string monthName;    // "December": the instant formatted with "MMMM"
  std::string weekdayName;  // "Thursday"
  bool operator==(const HeaderDateTexts&) const = default;
};

// The texts of `instant` in the time zone, for the first preferred language ("en" when there is none;
// "de-DE", "de_DE" and "de_DE.UTF-8" all name German). The day and the weekday come from a Gregorian
// calendar whose week starts on Monday; the month name from the language's own calendar, as a date
// formatter would write it. Any thread.
HeaderDateTexts headerDateTexts(calendar::Instant instant, const std::string& timeZone,
                                const std::vector<std::string>& preferredLanguages);

// The date as a screen reader says it in that language: weekday, day and month ("Wednesday, March 5",
// "Mittwoch, 5. März"), in the time zone. Any thread.
std::string spokenDate(calendar::Instant instant, const std::string& timeZone,
                       const std::vector<std::string>& preferredLanguages);

// The first three characters (user-perceived characters, not bytes) of a month name; a shorter
// name whole.
std::string shortMonthName(const std::string& monthName);

}  // namespace pellory::phonewidget
