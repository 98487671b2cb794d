#pragma once

#include <string>
#include <string_view>

#include "platform/base/result.h"
#include "platform/calendar/instant.h"

namespace pellory::calendar {

// Reads an ISO 8601 instant with its offset from UTC: "2025-03-05T09:30:00+01:00",
// "2025-03-05T08:30Z", "2025-03-05T08:30:00.250-0500". Seconds and fractions (to microseconds) are
// optional; the offset is not. An error names the text and what a good one looks like.
base::Result<Instant> parseInstant(std::string_view text);

// The instant in UTC as "2025-03-05T08:30:00Z" (fractions of a second when there are any).
std::string formatInstant(Instant instant);
// The instant in UTC to the whole second, as the platform's date formatter writes it by default:
// "2025-03-05T10:00:00Z"; a fraction of a second is dropped.
std::string formatInstantToTheSecond(Instant instant);

}  // namespace pellory::calendar
