#pragma once

#include "platform/calendar/device_calendar.h"
#include "platform/ui/environment.h"

namespace pellory::phonewidget {

// The calendar (time zone, clock) the widget views read "now" from: the one the host placed in the
// environment, else the extension process's own.
DeviceCalendar viewCalendar(const ui::Environment& environment);

}  // namespace pellory::phonewidget
