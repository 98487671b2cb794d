#include "platform/widgetkit/timeline.h"

#include <gtest/gtest.h>

#include "platform/calendar/instant_text.h"

namespace pellory::widgetkit {
namespace {

using namespace std::chrono;

calendar::Instant at(int y, unsigned m, unsigned d, int h, int min, int s, int micros = 0) {
  return sys_days{year{y} / m / d} + hours{h} + minutes{min} + seconds{s} + microseconds{micros};
}

TEST(Iso8601, WritesUtcWithWholeSeconds) {
  const struct {
    calendar::Instant instant;
    const char* text;
  } cases[] = {
      {at(2025, 3, 5, 10, 0, 0), "2025-03-05T10:00:00Z"},
      {at(2025, 12, 31, 23, 59, 59, 999999), "2025-12-31T23:59:59Z"},
      {at(1970, 1, 1, 0, 0, 0), "1970-01-01T00:00:00Z"},
      {at(1969, 12, 31, 23, 59, 59, 500000), "1969-12-31T23:59:59Z"},
  };
  for (const auto& [instant, text] : cases) EXPECT_EQ(calendar::formatInstantToTheSecond(instant), text);
}

TEST(TimelineReloadPolicy, DescribesEachKind) {
  EXPECT_EQ(describeReloadPolicy(TimelineReloadPolicy::atEnd()), "atEnd");
  EXPECT_EQ(describeReloadPolicy(TimelineReloadPolicy::never()), "never");
  EXPECT_EQ(describeReloadPolicy(TimelineReloadPolicy::after(at(2025, 3, 5, 10, 0, 0))),
            "after 2025-03-05T10:00:00Z");
}

}  // namespace
}  // namespace pellory::widgetkit
