#include "phonewidget/view_calendar.h"

#include "phonewidget/extension_environment.h"

namespace pellory::phonewidget {

DeviceCalendar viewCalendar(const ui::Environment& environment) {
  if (const auto calendar = environment.object<const DeviceCalendar>()) return *calendar;
  return extensionProcess().calendar;
}

}  // namespace pellory::phonewidget
