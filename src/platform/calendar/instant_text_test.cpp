#include "platform/calendar/instant_text.h"

#include <gtest/gtest.h>

namespace pellory::calendar {
namespace {

TEST(InstantTextTest, ReadsInstantsWithTheirOffset) {
  struct Case {
    const char* text;
    const char* utc;  // nullptr: refused
  };
  const Case cases[] = {
      {"2025-03-05T09:30:00+01:00", "2025-03-05T08:30:00Z"},
      {"2025-03-05T08:30:00Z", "2025-03-05T08:30:00Z"},
      {"2025-03-05t08:30z", "2025-03-05T08:30:00Z"},
      {"2025-03-05 23:30:00-05:00", "2025-03-06T04:30:00Z"},
      {"2025-03-05T08:30:00.25+0000", "2025-03-05T08:30:00.250000Z"},
      {"2025-03-05T08:30:00.1234567+05", "2025-03-05T03:30:00.123456Z"},
      {"2024-02-29T00:00:00+14:00", "2024-02-28T10:00:00Z"},
      {"2025-03-05T09:30:00", nullptr},  // no offset: the device's zone would be a guess
      {"2025-02-29T00:00:00Z", nullptr},
      {"2025-13-01T00:00:00Z", nullptr},
      {"2025-03-05T24:00:00Z", nullptr},
      {"2025-03-05T08:60Z", nullptr},
      {"2025-03-05T08:30:00.Z", nullptr},
      {"2025-03-05T08:30:00+1:00", nullptr},
      {"2025-03-05T08:30:00Z trailing", nullptr},
      {"2025-3-5T08:30Z", nullptr},
      {"", nullptr},
  };
  for (const Case& c : cases) {
    base::Result<calendar::Instant> instant = parseInstant(c.text);
    if (c.utc == nullptr) {
      EXPECT_FALSE(instant.ok()) << c.text;
    } else {
      ASSERT_TRUE(instant.ok()) << c.text << ": " << instant.error().message;
      EXPECT_EQ(formatInstant(*instant), c.utc) << c.text;
    }
  }
}

}  // namespace
}  // namespace pellory::calendar
