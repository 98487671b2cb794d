#pragma once

#include <string>

#include "daymodel/widget_sharable.h"
#include "platform/base/result.h"
#include "platform/calendar/device_calendar.h"
#include "platform/storage/device.h"

// The sample records that a new phone of the demo and of the simulator starts from.
namespace pellory::phoneapp {

// The sample snapshot shipped in resources/samples/snapshot.template.json, with its days filled in around the
// calendar's "now": "{{day+N}}" becomes the day key N days away, and "{{weekday+N}}" (quotes
// included) that day's weekday number, so that today always has items.
std::string sampleSnapshotJson(const calendar::DeviceCalendar& calendar);

// The phone application starts from empty records, takes the sample's tasks and goals into them and
// publishes; returns the published snapshot's JSON, or why the phone could not be opened or written.
base::Result<std::string> recordsFromSample(const storage::Device& phone,
                                            const calendar::DeviceCalendar& calendar,
                                            const daymodel::WidgetSharable& sample);

}  // namespace pellory::phoneapp
