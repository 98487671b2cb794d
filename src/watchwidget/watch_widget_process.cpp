#include "watchwidget/watch_widget_process.h"

#include <cassert>
#include <mutex>
#include <optional>

namespace pellory::watchwidget {
namespace {

struct ProcessState {
  std::mutex mutex;
  std::optional<WatchWidgetProcess> process;
  bool read = false;
};

ProcessState& processState() {
  static ProcessState state;
  return state;
}

}  // namespace

WatchWidgetProcess WatchWidgetProcess::defaults() {
  return WatchWidgetProcess{
      Device::inDataDir(DeviceKind::Watch, Device::defaultDataDir()),
      DeviceCalendar::current(),
      [](std::string_view key) { return std::string(key); },
      // The extension only reads: a suite the watch app never wrote is not created here.
      [](const Device& device, const std::string& groupID) {
        return openAppGroupSuite(device, groupID, SuiteOpening::ExistingOnly);
      },
  };
}

void configureWatchWidgetProcess(WatchWidgetProcess process) {
  ProcessState& state = processState();
  const std::lock_guard lock(state.mutex);
  assert(!state.read && "configure the watch widget process before its first request");
  state.process = std::move(process);
}

const WatchWidgetProcess& watchWidgetProcess() {
  ProcessState& state = processState();
  const std::lock_guard lock(state.mutex);
  if (!state.process) state.process = WatchWidgetProcess::defaults();
  state.read = true;
  return *state.process;
}

}  // namespace pellory::watchwidget
