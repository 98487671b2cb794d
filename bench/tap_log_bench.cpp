// What the suite's write-ahead log does to a widget tap over time. A tap runs as the platform runs it: a
// process of its own that toggles one goal of the large snapshot (about 6 MB) through the extension's
// persistence service and ends without closing the suite. Measured as the first taps on a freshly
// published snapshot (/0) and as the 50th and the few after it (/49: 49 earlier taps, each in its own
// process, before timing starts): a log that only grows made the 50th tap nearly twice the first. The
// time includes the fork and the wait for the process, the same in both.

#include <benchmark/benchmark.h>
#include <sys/wait.h>
#include <unistd.h>

#include <sstream>

#include "daymodel/build_settings.h"
#include "daymodel/snapshot_json.h"
#include "large_snapshot.h"
#include "phonewidget/persistence_service.h"
#include "platform/base/test_folder.h"
#include "platform/calendar/fixed_wall_clock.h"

namespace pellory::bench {
namespace {

// One tap in a process of its own; false when it failed.
bool tapInOwnProcess(const storage::Device& device, const std::string& goalID) {
  const pid_t child = ::fork();
  if (child == 0) {
    std::ostringstream out, err;
    widgetkit::ExtensionEnvironment environment = phonewidget::extensionProcess().defaults();
    environment.device = device;
    environment.calendar = calendar::DeviceCalendar(
        calendar::CalendarSettings{"UTC", "en_US", "gregorian"},
        std::make_shared<calendar::FixedWallClock>(calendar::Instant(std::chrono::seconds(1'741'168'800))));
    environment.standardOutput = &out;
    environment.standardError = &err;
    phonewidget::PersistenceService service(environment);
    ::_exit(service.toggleGoalInSnapshot(goalID) ? 0 : 1);
  }
  int status = 0;
  return child > 0 && ::waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

void BM_ColdTapAfterEarlierTaps(benchmark::State& state) {
  base::TestFolder folder;
  const storage::Device device(base::DeviceKind::Phone, folder.path() / "phone");
  const std::string json = bench::largeSnapshotJson();
  const std::string goalID = daymodel::decodeWidgetSharable(json)->goals.at(150).objectIDString;
  {
    auto suite = storage::openAppGroupSuite(device, daymodel::build::kAppGroupID);
    if (!suite || !(*suite)->write(daymodel::kWidgetSharableDataKey, storage::StoredValue::data(json))) {
      state.SkipWithError("cannot publish the snapshot");
      return;
    }
  }
  for (std::int64_t earlier = 0; earlier < state.range(0); ++earlier) {
    if (!tapInOwnProcess(device, goalID)) state.SkipWithError("an earlier tap failed");
  }
  for (auto _ : state) {
    if (!tapInOwnProcess(device, goalID)) state.SkipWithError("the tap failed");
  }
}
BENCHMARK(BM_ColdTapAfterEarlierTaps)->Arg(0)->Arg(49)->Iterations(5)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace pellory::bench

BENCHMARK_MAIN();
