#pragma once

#include <string>

#include "platform/calendar/instant.h"

namespace pellory::widgetkit {

// The instant in UTC as ISO 8601 with whole seconds, the way the platform's date formatter writes it by
// default: "2025-03-05T10:00:00Z". Sub-second parts are dropped.
std::string iso8601(calendar::Instant instant);

}  // namespace pellory::widgetkit
