#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "platform/calendar/device_calendar.h"
#include "platform/storage/device.h"
#include "platform/storage/key_value_suite.h"

namespace pellory::watchwidget {

// Opens the app group's key–value suite on the device.
using SuiteOpener =
    std::function<Result<std::unique_ptr<KeyValueSuite>>(const Device&, const std::string& groupID)>;
// The extension's string table: the text for a key (the key itself when the table has none).
using StringLookup = std::function<std::string(std::string_view key)>;

// What the watch gives the complication extension's process: the watch it runs on, its calendar and
// clock, its string table and the way to the app group's storage.
struct WatchWidgetProcess {
  Device device;
  DeviceCalendar calendar;
  StringLookup localizedString;
  SuiteOpener openSuite;

  // The watch under the default data folder, the environment's calendar and the system clock, keys as
  // texts, and the app-group suites of the storage layer, opened only when they exist.
  static WatchWidgetProcess defaults();
};

// Sets the environment of this process. A host calls it once, before the first request reaches the
// extension (the per-process sample reads it when it is made); a later call is a programmer error.
void configureWatchWidgetProcess(WatchWidgetProcess process);

// The environment of this process: the configured one, or the defaults when the host set none.
// Safe from any thread.
const WatchWidgetProcess& watchWidgetProcess();

}  // namespace pellory::watchwidget
