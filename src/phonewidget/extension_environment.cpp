#include "phonewidget/extension_environment.h"

#include <cassert>
#include <iostream>
#include <mutex>
#include <optional>
#include <thread>

#include "daymodel/build_settings.h"

namespace pellory::phonewidget {
namespace {

struct ProcessEnvironment {
  std::mutex mutex;
  std::optional<ExtensionEnvironment> environment;
  bool read = false;
};

ProcessEnvironment& processEnvironment() {
  static ProcessEnvironment instance;
  return instance;
}

}  // namespace

ExtensionEnvironment ExtensionEnvironment::defaults() {
  return ExtensionEnvironment{
      Device::inDataDir(DeviceKind::Phone, Device::defaultDataDir()),
      DeviceCalendar::current(),
      build::kPhoneWidgetExtensionBundleID,
      &std::cout,
      &std::cerr,
      std::make_shared<intents::HostSoundServices>(),
      [](std::string_view key) { return std::string(key); },
      [](const Device& device, const std::string& groupID, SuiteOpening opening) {
        return openAppGroupSuite(device, groupID, opening);
      },
      std::make_shared<runloop::SteadyClock>(),
      [](runloop::Duration duration) { std::this_thread::sleep_for(duration); },
  };
}

void configureExtensionProcess(ExtensionEnvironment environment) {
  ProcessEnvironment& process = processEnvironment();
  const std::lock_guard lock(process.mutex);
  assert(!process.read && "configure the extension process before its first request");
  // Shared instances already hold the environment they were made with; replacing it under them would
  // leave them with a dangling one.
  if (process.read) return;
  process.environment = std::move(environment);
}

const ExtensionEnvironment& extensionProcess() {
  ProcessEnvironment& process = processEnvironment();
  const std::lock_guard lock(process.mutex);
  if (!process.environment) process.environment = ExtensionEnvironment::defaults();
  process.read = true;
  return *process.environment;
}

}  // namespace pellory::phonewidget
