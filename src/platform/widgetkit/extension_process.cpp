#include "platform/widgetkit/extension_process.h"

#include <cassert>
#include <iostream>
#include <thread>

#include "platform/calendar/preferred_languages.h"

namespace pellory::widgetkit {

ExtensionEnvironment ExtensionEnvironment::defaults(base::DeviceKind device, std::string bundleID) {
  return defaults(device, std::move(bundleID), calendar::DeviceCalendar::current(),
                  calendar::preferredLanguagesFromEnvironment());
}

ExtensionEnvironment ExtensionEnvironment::defaults(base::DeviceKind device, std::string bundleID,
                                                    calendar::DeviceCalendar calendar,
                                                    std::vector<std::string> preferredLanguages) {
  return ExtensionEnvironment{
      storage::Device::inDataDir(device, storage::Device::defaultDataDir()),
      std::move(calendar),
      std::move(bundleID),
      // What an extension prints goes to the platform's console, which for a program run from a shell is
      // its standard error: standard output carries only what the program answers.
      &std::cerr,
      &std::cerr,
      std::make_shared<intents::HostSoundServices>(),
      std::move(preferredLanguages),
      [](std::string_view key) { return std::string(key); },
      [](const storage::Device& where, const std::string& groupID, storage::SuiteOpening opening) {
        return storage::openAppGroupSuite(where, groupID, opening);
      },
      std::make_shared<runloop::SteadyClock>(),
      [](runloop::Duration duration) { std::this_thread::sleep_for(duration); },
  };
}

ExtensionProcess::ExtensionProcess(base::DeviceKind device, std::string bundleID)
    : device_(device), bundleID_(std::move(bundleID)) {}

void ExtensionProcess::configure(ExtensionEnvironment environment) {
  const std::lock_guard lock(mutex_);
  assert(!read_ && "configure the extension process before its first request");
  // Replacing the environment under the shared instances would leave them with a dangling one.
  if (read_) return;
  environment_ = std::move(environment);
}

const ExtensionEnvironment& ExtensionProcess::environment() {
  const std::lock_guard lock(mutex_);
  if (!environment_) environment_ = defaults();
  read_ = true;
  return *environment_;
}

}  // namespace pellory::widgetkit
