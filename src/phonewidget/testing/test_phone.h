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
#include <vector>

#include "daymodel/build_settings.h"
#include "daymodel/snapshot_json.h"
#include "daymodel/testing/day_fixtures.h"
#include "daymodel/widget_sharable.h"
#include "phonewidget/extension_process.h"
#include "platform/base/test_bounds.h"
#include "platform/base/test_folder.h"
#include "platform/calendar/fixed_wall_clock.h"
#include "platform/runloop/clock.h"
#include "platform/storage/memory_key_value_suite.h"

namespace pellory::phonewidget::testing {

using pellory::daymodel::testing::describeSnapshot;
using pellory::daymodel::testing::march5;

// A phone in a temporary folder, in UTC and US English, with a clock set to march5() and virtual
// monotonic time that moves only when the extension pauses (each pause is noted in pauses).
struct TestPhone {
  pellory::base::TestFolder folder;
  std::shared_ptr<calendar::FixedWallClock> clock = std::make_shared<calendar::FixedWallClock>(march5());
  std::shared_ptr<runloop::ManualClock> monotonic = std::make_shared<runloop::ManualClock>();
  std::shared_ptr<std::vector<runloop::Duration>> pauses = std::make_shared<std::vector<runloop::Duration>>();
  std::shared_ptr<intents::HostSoundServices> sounds = std::make_shared<intents::HostSoundServices>();
  storage::Device device{base::DeviceKind::Phone, folder.path() / "phone"};

  widgetkit::ExtensionEnvironment environment(std::ostream& out, std::ostream& err) const {
    widgetkit::ExtensionEnvironment environment = extensionProcess().defaults();
    environment.device = device;
    environment.calendar =
        calendar::DeviceCalendar(calendar::CalendarSettings{"UTC", "en_US", "gregorian"}, clock);
    environment.standardOutput = &out;
    environment.standardError = &err;
    environment.soundServices = sounds;
    environment.clock = monotonic;
    environment.pause = [monotonic = monotonic, pauses = pauses](runloop::Duration duration) {
      pauses->push_back(duration);
      monotonic->advance(duration);
    };
    return environment;
  }
};

// A suite that hands every call on to one shared in-memory suite: an opener that returns one of these
// each time gives out the same storage, which a test can tell to fail.
class SharedSuite final : public storage::KeyValueSuite {
 public:
  explicit SharedSuite(std::shared_ptr<storage::InMemoryKeyValueSuite> suite) : suite_(std::move(suite)) {}
  base::Result<std::optional<storage::StoredValue>> read(std::string_view key) const override {
    return suite_->read(key);
  }
  base::Status write(std::string_view key, const storage::StoredValue& value) override {
    return suite_->write(key, value);
  }
  base::Status writeTogether(std::span<const KeyedValue> values) override {
    return suite_->writeTogether(values);
  }
  base::Status remove(std::string_view key) override { return suite_->remove(key); }
  base::Status update(std::string_view key, const Change& change) override {
    return suite_->update(key, change);
  }

 private:
  std::shared_ptr<storage::InMemoryKeyValueSuite> suite_;
};

struct ChildResult {
  int exitCode = -1;
  std::string output;   // everything the child wrote to its standard output
  std::string failure;  // why there is no exit code: the child did not end within its bound
};

// Runs body in a forked child whose standard output goes to the result, then ends the child with
// exit code 0. A fresh process: shared instances made in the child are its own. A child still running
// after the bound is killed.
inline ChildResult runInChildProcess(const std::function<void()>& body,
                                     std::chrono::milliseconds bound = base::kRunBound) {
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
  const auto deadline = std::chrono::steady_clock::now() + bound;
  const bool closed = base::readUntilClosed(pipeFds[0], deadline, result.output);
  ::close(pipeFds[0]);
  if (child < 0) return result;
  const auto left =
      std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
  const std::optional<int> status = base::waitForChild(
      child, closed ? std::max(left, std::chrono::milliseconds(0)) : std::chrono::milliseconds(0));
  if (!status) {
    result.failure = "the child process did not end within " + base::describeBound(bound);
  } else if (WIFEXITED(*status)) {
    result.exitCode = WEXITSTATUS(*status);
  }
  return result;
}

}  // namespace pellory::phonewidget::testing
