#pragma once

#include <string>
#include <string_view>

#include "platform/calendar/device_calendar.h"

namespace pellory::cli {

// The sample snapshot shipped in resources/samples/snapshot.template.json, with its days filled in around the
// calendar's "now": "{{day+N}}" becomes the day key N days away, and "{{weekday+N}}" (quotes
// included) that day's weekday number, so that today always has items.
std::string sampleSnapshotJson(const calendar::DeviceCalendar& calendar);

}  // namespace pellory::cli
