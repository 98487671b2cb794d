#include "platform/calendar/icu_locale_id.h"

#include <gtest/gtest.h>

namespace pellory::calendar {
namespace {

TEST(IcuLocaleID, MapsPosixNamesAndKeepsIcuKeywords) {
  const struct {
    const char* name;
    const char* id;
  } cases[] = {
      {"de_DE.UTF-8", "de_DE"},   {"ca_ES.UTF-8@valencia", "ca_ES"},
      {"de_DE@euro", "de_DE"},    {"C", "en_US_POSIX"},
      {"C.UTF-8", "en_US_POSIX"}, {"POSIX", "en_US_POSIX"},
      {"", "en_US_POSIX"},        {"th_TH@calendar=buddhist", "th_TH@calendar=buddhist"},
      {"ar_EG", "ar_EG"},
  };
  for (const auto& c : cases) EXPECT_EQ(icuLocaleID(c.name), c.id) << c.name;
}

}  // namespace
}  // namespace pellory::calendar
