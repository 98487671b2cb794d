#include "phoneapp/gregorian_day.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/calendar/fixed_wall_clock.h"
#include "platform/calendar/instant_text.h"

namespace pellory::phoneapp {
namespace {

using namespace std::chrono;

struct Case {
  const char* timeZone;
  const char* now;
  year_month_day date;
  const char* dayKey;  // of the day found
};

// The day a date names keeps its date in zones whose clocks jumped over a midnight or a whole day.
TEST(GregorianDay, ADateNamesItsOwnDayAlsoAcrossASkippedDay) {
  for (const Case& c : {
           Case{"Europe/Berlin", "2025-03-05T10:00:00+01:00", 2025y / March / 30, "2025-03-30"},
           Case{"America/Santiago", "2022-09-10T12:00:00-04:00", 2022y / September / 11, "2022-09-11"},
           Case{"Pacific/Apia", "2011-12-29T12:00:00-10:00", 2011y / December / 31, "2011-12-31"},
           Case{"Pacific/Apia", "2012-01-02T12:00:00+14:00", 2011y / December / 29, "2011-12-29"},
           // A date the zone never had: the first day after it.
           Case{"Pacific/Apia", "2011-12-29T12:00:00-10:00", 2011y / December / 30, "2011-12-31"},
       }) {
    const base::Result<calendar::Instant> now = calendar::parseInstant(c.now);
    ASSERT_TRUE(now) << c.now << ": " << now.error().message;
    const calendar::DeviceCalendar device(calendar::CalendarSettings{c.timeZone, "en_US_POSIX", "gregorian"},
                                          std::make_shared<calendar::FixedWallClock>(*now));
    EXPECT_EQ(device.dayKey(startOfGregorianDay(device, c.date)), c.dayKey) << c.timeZone << " " << c.now;
  }
}

}  // namespace
}  // namespace pellory::phoneapp
