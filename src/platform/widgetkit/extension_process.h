#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/base/device_kind.h"
#include "platform/calendar/device_calendar.h"
#include "platform/intents/system_sound_services.h"
#include "platform/runloop/clock.h"
#include "platform/storage/device.h"
#include "platform/storage/key_value_suite.h"

namespace pellory::widgetkit {

// Opens the app group's key–value suite on the device.
using SuiteOpener = std::function<base::Result<std::unique_ptr<storage::KeyValueSuite>>(
    const storage::Device&, const std::string& groupID, storage::SuiteOpening opening)>;
// The extension's string table: the text for a key (the key itself when the table has none).
using StringLookup = std::function<std::string(std::string_view key)>;

// What the platform gives a widget extension's process: the device it runs on, its calendar and clock,
// its bundle identifier, its standard output and error (the platform's console), the system's sound services,
// the user's preferred languages and the string table in them, the way to the app group's storage, and
// monotonic time with a way to wait (for pauses between tries).
struct ExtensionEnvironment {
  storage::Device device;
  calendar::DeviceCalendar calendar;
  std::string bundleID;
  std::ostream* standardOutput;
  std::ostream* standardError;
  std::shared_ptr<intents::SystemSoundServices> soundServices;
  std::vector<std::string> preferredLanguages;  // first choice first, such as {"ar", "en"}
  StringLookup localizedString;
  SuiteOpener openSuite;
  std::shared_ptr<runloop::Clock> clock;
  std::function<void(runloop::Duration)> pause;  // waits that long on clock

  // The device of that kind under the default data folder, the environment's calendar and the system
  // clock, the bundle identifier, the process's own stderr for both streams, sound services that only
  // record, the environment's languages with keys as texts, the app-group suites of the storage layer, and
  // the steady clock with sleeps.
  static ExtensionEnvironment defaults(base::DeviceKind device, std::string bundleID);
  // The same with the calendar and the languages a host gives, so that the environment's own are never
  // worked out (finding the host's time zone and the locale's calendar costs a cold process its time).
  static ExtensionEnvironment defaults(base::DeviceKind device, std::string bundleID,
                                       calendar::DeviceCalendar calendar,
                                       std::vector<std::string> preferredLanguages);
};

// The environment of one widget extension in this process: the one its host configured, else the
// defaults for its device and bundle identifier. Each extension owns one instance (its shared objects
// read it when they are made). Safe from any thread.
class ExtensionProcess {
 public:
  ExtensionProcess(base::DeviceKind device, std::string bundleID);

  // Sets the environment. A host calls it once, before the first request reaches the extension; a
  // call after the environment was first read is a programmer error and is ignored, since the shared
  // instances already hold the environment they were made with.
  void configure(ExtensionEnvironment environment);

  // The environment this extension runs in when its host configures none; a host starts from it.
  ExtensionEnvironment defaults() const { return ExtensionEnvironment::defaults(device_, bundleID_); }
  ExtensionEnvironment defaults(calendar::DeviceCalendar calendar,
                                std::vector<std::string> preferredLanguages) const {
    return ExtensionEnvironment::defaults(device_, bundleID_, std::move(calendar),
                                          std::move(preferredLanguages));
  }

  // The configured environment, or the defaults when the host set none. It stays valid and unchanged
  // for the rest of the process.
  const ExtensionEnvironment& environment();

 private:
  base::DeviceKind device_;
  std::string bundleID_;
  std::mutex mutex_;
  std::optional<ExtensionEnvironment> environment_;
  bool read_ = false;
};

}  // namespace pellory::widgetkit
