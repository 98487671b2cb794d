#pragma once

#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <string_view>

#include "platform/calendar/device_calendar.h"
#include "platform/intents/system_sound_services.h"
#include "platform/runloop/clock.h"
#include "platform/storage/device.h"
#include "platform/storage/key_value_suite.h"

namespace pellory::phonewidget {

// Opens the app group's key–value suite on the device.
using SuiteOpener = std::function<Result<std::unique_ptr<KeyValueSuite>>(
    const Device&, const std::string& groupID, SuiteOpening opening)>;
// The extension's string table: the text for a key (the key itself when the table has none).
using StringLookup = std::function<std::string(std::string_view key)>;

// What the platform gives the extension process: the phone it runs on, its calendar and clock, its
// bundle identifier, its standard output and error, the system's sound services, its string table, the
// way to the app group's storage, and monotonic time with a way to wait (for pauses between tries).
struct ExtensionEnvironment {
  Device device;
  DeviceCalendar calendar;
  std::string bundleID;
  std::ostream* standardOutput;
  std::ostream* standardError;
  std::shared_ptr<intents::SystemSoundServices> soundServices;
  StringLookup localizedString;
  SuiteOpener openSuite;
  std::shared_ptr<runloop::Clock> clock;
  std::function<void(runloop::Duration)> pause;  // waits that long on clock

  // The phone under the default data folder, the environment's calendar and the system clock, the
  // extension's bundle identifier, the process's own stdout and stderr, sound services that only
  // record, keys as texts, the app-group suites of the storage layer, and the steady clock with sleeps.
  static ExtensionEnvironment defaults();
};

// Sets the environment of this process. A host calls it once, before the first request reaches the
// extension (the shared instances read it when they are made); a later call is a programmer error
// and is ignored.
void configureExtensionProcess(ExtensionEnvironment environment);

// The environment of this process: the configured one, or the defaults when the host set none.
// Safe from any thread.
const ExtensionEnvironment& extensionProcess();

}  // namespace pellory::phonewidget
