#pragma once

// Helpers for the extension's tests: a device in a temporary folder, a settable clock, snapshot dumps
// and a child process in which the process-wide shared instances start fresh.

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <iostream>
#include <map>
#include <memory>
#include <sstream>
#include <string>

#include "daymodel/build_settings.h"
#include "daymodel/snapshot_json.h"
#include "daymodel/testing/day_fixtures.h"
#include "daymodel/widget_sharable.h"
#include "phonewidget/extension_process.h"
#include "platform/base/test_folder.h"
#include "platform/calendar/fixed_wall_clock.h"

namespace pellory::phonewidget::testing {

using pellory::testing::describeSnapshot;
using pellory::testing::march5;

// A phone in a temporary folder, in UTC and US English, with a clock set to march5().
struct TestPhone {
  pellory::TestFolder folder;
  std::shared_ptr<FixedWallClock> clock = std::make_shared<FixedWallClock>(march5());
  std::shared_ptr<intents::HostSoundServices> sounds = std::make_shared<intents::HostSoundServices>();
  Device device{DeviceKind::Phone, folder.path() / "phone"};

  widgetkit::ExtensionEnvironment environment(std::ostream& out, std::ostream& err) const {
    widgetkit::ExtensionEnvironment environment = extensionProcess().defaults();
    environment.device = device;
    environment.calendar = DeviceCalendar(CalendarSettings{"UTC", "en_US", "gregorian"}, clock);
    environment.standardOutput = &out;
    environment.standardError = &err;
    environment.soundServices = sounds;
    return environment;
  }
};

struct ChildResult {
  int exitCode = -1;
  std::string output;  // everything the child wrote to its standard output
};

// Runs body in a forked child whose standard output goes to the result, then ends the child with
// exit code 0. A fresh process: shared instances made in the child are its own.
inline ChildResult runInChildProcess(const std::function<void()>& body) {
  std::fflush(nullptr);
  std::cout.flush();
  int pipeFds[2];
  if (::pipe(pipeFds) != 0) return {};
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(pipeFds[0]);
    ::dup2(pipeFds[1], STDOUT_FILENO);
    body();
    std::cout.flush();
    std::fflush(nullptr);
    ::_exit(0);
  }
  ::close(pipeFds[1]);
  ChildResult result;
  char buffer[4096];
  ssize_t count = 0;
  while ((count = ::read(pipeFds[0], buffer, sizeof buffer)) > 0) result.output.append(buffer, count);
  ::close(pipeFds[0]);
  int status = 0;
  if (child > 0 && ::waitpid(child, &status, 0) == child && WIFEXITED(status))
    result.exitCode = WEXITSTATUS(status);
  return result;
}

}  // namespace pellory::phonewidget::testing
