#include "platform/widgetkit/extension_process.h"

#include <cassert>
#include <iostream>
#include <thread>

#include "platform/calendar/preferred_languages.h"

namespace pellory::widgetkit {

ExtensionEnvironment ExtensionEnvironment::defaults(DeviceKind device, std::string bundleID) {
  return ExtensionEnvironment{
      Device::inDataDir(device, Device::defaultDataDir()),
      DeviceCalendar::current(),
      std::move(bundleID),
      &std::cout,
      &std::cerr,
      std::make_shared<intents::HostSoundServices>(),
      preferredLanguagesFromEnvironment(),
      [](std::string_view key) { return std::string(key); },
      [](const Device& where, const std::string& groupID, SuiteOpening opening) {
        return openAppGroupSuite(where, groupID, opening);
      },
      std::make_shared<runloop::SteadyClock>(),
      [](runloop::Duration duration) { std::this_thread::sleep_for(duration); },
  };
}

ExtensionProcess::ExtensionProcess(DeviceKind device, std::string bundleID)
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
