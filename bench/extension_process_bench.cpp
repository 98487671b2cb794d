// The phone widget extension as the platform runs it: every tap and every timeline request is a cold
// process of its own, on a suite that has already seen 50 taps, each in its own process. The extension's
// own program (`pellory-widget-extension perform|request …`) is the process the platform starts; the
// host's command (`pellory widget …`, which starts that program) is measured beside it, with its own
// process counted. A render is measured as `pellory widget render` and as the widget host's own program
// (`pellory-widget-host render`, which `pellory` starts and which starts the extension). Time includes
// starting the processes and waiting for them; the counter peakMiB is the median of the runs' peaks,
// each the largest peak resident memory of any process of the run's tree (wait4's ru_maxrss). The
// platform ends a widget extension that grows beyond 30 MB; this system's budgets are 20 MB for a tap,
// 15 MB for a request and 30 MB for the host's render. With PELLORY_BASELINE_PROGRAM set to the `pellory`
// of an earlier build, the same commands run on it and on the extension's program beside it too (the
// *Baseline rows). Against them, in the same run and on the same snapshot: the decode every read does
// (piecewise, out of a source), what a tap cannot avoid in a warm process (stream the stored value out of
// the suite and decode it, flip one day, encode, write the value once) and the tap's own work in a warm
// process. That floor's write is the suite's own, so on a large value it folds the log back into the file
// and cuts it, as the tap's commit does: both pay the same durable write, and the cold tap's excess over
// the floor is what a process of its own costs (start, the store set up, the suite opened, the reload)
// and what writing piecewise adds (the size counted first, the row made at that size before it is filled).
// An idle process (`pellory --help`) is the floor of every process.
//
// Every benchmark but the idle one takes a snapshot size (0: about 15 KB, 1: 240 KB, 2: 6 MB, 3: 24 MB),
// so the runs make a scaling table for decode, tap, request and render.

#include <benchmark/benchmark.h>

#include <map>
#include <memory>

#include "child_process.h"
#include "daymodel/build_settings.h"
#include "daymodel/snapshot_json.h"
#include "daymodel/stored_snapshot.h"
#include "large_snapshot.h"
#include "phonewidget/snapshot_toggles.h"
#include "platform/base/test_folder.h"

namespace pellory::bench {
namespace {

constexpr int kEarlierTaps = 50;
constexpr const char* kNow = "2025-03-05T12:00:00+00:00";

// A data folder whose phone holds one size of snapshot in its app group, after kEarlierTaps taps.
struct PreparedPhone {
  base::TestFolder folder;
  std::string json;
  std::string goalID;

  explicit PreparedPhone(int shape) : json(largeSnapshotJson(scalingShape(shape))) {
    goalID = daymodel::decodeWidgetSharable(json)->goals.front().objectIDString;
    auto suite = storage::openAppGroupSuite(storage::Device(base::DeviceKind::Phone, folder.path() / "phone"),
                                            daymodel::build::kAppGroupID);
    if (!suite || !(*suite)->write(daymodel::kWidgetSharableDataKey, storage::StoredValue::data(json)))
      std::abort();
    for (int tap = 0; tap < kEarlierTaps; ++tap) {
      if (!runChild(command({"widget", "perform", "UpdateGoalIntent", "--id", goalID})).succeeded)
        std::abort();
    }
  }

  // The program and its arguments, on this phone at a fixed clock.
  std::vector<std::string> command(const std::vector<std::string>& arguments,
                                   const std::string& program = pelloryProgram()) const {
    std::vector<std::string> line{program};
    line.insert(line.end(), arguments.begin(), arguments.end());
    line.insert(line.end(), {"--data-dir", folder.path().string(), "--now", kNow, "--time-zone", "UTC",
                             "--locale", "en_US"});
    return line;
  }

  static const PreparedPhone& of(int shape) {
    static std::map<int, std::unique_ptr<PreparedPhone>> prepared;
    std::unique_ptr<PreparedPhone>& phone = prepared[shape];
    if (phone == nullptr) phone = std::make_unique<PreparedPhone>(shape);
    return *phone;
  }
};

void BM_DecodePiecewise(benchmark::State& state) {
  const std::string json = largeSnapshotJson(scalingShape(static_cast<int>(state.range(0))));
  for (auto _ : state) {
    base::ViewByteSource bytes(json);
    base::Result<daymodel::WidgetSharable> decoded = daymodel::decodeWidgetSharable(bytes);
    if (!decoded) state.SkipWithError(decoded.error().message.c_str());
    benchmark::DoNotOptimize(decoded);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * json.size()));
}

// A suite in a folder of its own holding one size of snapshot, for the benchmarks in this process.
struct StoredSnapshot {
  base::TestFolder folder;
  std::unique_ptr<storage::KeyValueSuite> suite;
  std::string json;
  std::string goalID;

  explicit StoredSnapshot(int shape) : json(largeSnapshotJson(scalingShape(shape))) {
    goalID = daymodel::decodeWidgetSharable(json)->goals.front().objectIDString;
    auto opened = storage::openAppGroupSuite(
        storage::Device(base::DeviceKind::Phone, folder.path() / "phone"), daymodel::build::kAppGroupID);
    if (!opened || !(*opened)->write(daymodel::kWidgetSharableDataKey, storage::StoredValue::data(json)))
      std::abort();
    suite = std::move(opened).value();
  }
};

void BM_WarmDecodeFlipEncodeWrite(benchmark::State& state) {
  const StoredSnapshot stored(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    daymodel::WidgetSharable snapshot = daymodel::loadStoredWidgetSharable(*stored.suite);
    daymodel::DoneDays& days = snapshot.goals.front().doneDays;
    days.set("2025-03-05", !days.isDone("2025-03-05"));
    if (!stored.suite->write(daymodel::kWidgetSharableDataKey,
                             storage::StoredValue::data(daymodel::encodeWidgetSharable(snapshot)))) {
      state.SkipWithError("the write failed");
    }
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * stored.json.size()));
}

// A tap's work on the suite in a warm process, as the extension does it: the stored value read piecewise
// into the decoder, one day flipped, and the new value written piecewise as it is encoded, in one update.
void BM_WarmTap(benchmark::State& state) {
  const StoredSnapshot stored(static_cast<int>(state.range(0)));
  const daymodel::DayNames day("2025-03-05", {"2025-03-05"});
  const phonewidget::SnapshotFlip flip = [&stored, &day](daymodel::WidgetSharable& snapshot) {
    phonewidget::flipGoalDay(snapshot, stored.goalID, day);
  };
  for (auto _ : state) {
    const base::Status tapped = stored.suite->updatePiecewise(
        daymodel::kWidgetSharableDataKey,
        [&flip](auto current) -> std::optional<storage::KeyValueSuite::PiecewiseValue> {
          std::optional<phonewidget::ToggledSnapshot> toggled = phonewidget::toggledSnapshot(current, flip);
          return toggled ? std::optional(std::move(toggled->value)) : std::nullopt;
        });
    if (!tapped) state.SkipWithError("the tap failed");
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * stored.json.size()));
}

std::vector<std::string> tap(const PreparedPhone& phone) {
  return {"perform", "UpdateGoalIntent", "--id", phone.goalID};
}
std::vector<std::string> timelineRequest() {
  return {"request", "timeline", "--kind", "PelloryWidget", "--family", "systemLarge"};
}
// The host's drawing of the large family, as `widget render` does it (request, layout, PNG).
std::vector<std::string> render(const PreparedPhone& phone) {
  return {"render",
          "--kind",
          "PelloryWidget",
          "--family",
          "systemLarge",
          "--out",
          (phone.folder.path() / "widget.png").string()};
}
std::vector<std::string> inWidgetGroup(std::vector<std::string> verb) {
  verb.insert(verb.begin(), "widget");
  return verb;
}
const PreparedPhone& phoneOf(const benchmark::State& state) {
  return PreparedPhone::of(static_cast<int>(state.range(0)));
}
// The baseline's program, or the benchmark skipped when there is none.
bool baselineGiven(benchmark::State& state) {
  if (!baselineProgram().empty()) return true;
  state.SkipWithError("PELLORY_BASELINE_PROGRAM is not set");
  return false;
}

void BM_ColdTapExtensionProcess(benchmark::State& state) {
  const PreparedPhone& phone = phoneOf(state);
  runChildEachIteration(state, phone.command(tap(phone), extensionProgram("pellory-widget-extension")));
}

void BM_ColdTimelineRequestExtensionProcess(benchmark::State& state) {
  runChildEachIteration(
      state, phoneOf(state).command(timelineRequest(), extensionProgram("pellory-widget-extension")));
}

void BM_ColdTapProcess(benchmark::State& state) {
  const PreparedPhone& phone = phoneOf(state);
  runChildEachIteration(state, phone.command(inWidgetGroup(tap(phone))));
}

void BM_ColdTimelineRequestProcess(benchmark::State& state) {
  runChildEachIteration(state, phoneOf(state).command(inWidgetGroup(timelineRequest())));
}

void BM_ColdRenderProcess(benchmark::State& state) {
  const PreparedPhone& phone = phoneOf(state);
  runChildEachIteration(state, phone.command(inWidgetGroup(render(phone))));
}

void BM_ColdRenderHostProcess(benchmark::State& state) {
  const PreparedPhone& phone = phoneOf(state);
  runChildEachIteration(state,
                        phone.command(inWidgetGroup(render(phone)), extensionProgram("pellory-widget-host")));
}

void BM_IdleProcess(benchmark::State& state) {
  runChildEachIteration(state, {pelloryProgram(), "--help"});
}

void BM_ColdTapExtensionProcessBaseline(benchmark::State& state) {
  if (!baselineGiven(state)) return;
  const PreparedPhone& phone = phoneOf(state);
  runChildEachIteration(state,
                        phone.command(tap(phone), baselineExtensionProgram("pellory-widget-extension")));
}

void BM_ColdTapBaseline(benchmark::State& state) {
  if (!baselineGiven(state)) return;
  const PreparedPhone& phone = phoneOf(state);
  runChildEachIteration(state, phone.command(inWidgetGroup(tap(phone)), baselineProgram()));
}

void BM_ColdTimelineRequestBaseline(benchmark::State& state) {
  if (!baselineGiven(state)) return;
  runChildEachIteration(state, phoneOf(state).command(inWidgetGroup(timelineRequest()), baselineProgram()));
}

void BM_ColdRenderBaseline(benchmark::State& state) {
  if (!baselineGiven(state)) return;
  const PreparedPhone& phone = phoneOf(state);
  runChildEachIteration(state, phone.command(inWidgetGroup(render(phone)), baselineProgram()));
}

void everyShape(benchmark::internal::Benchmark* benchmark) {
  benchmark->DenseRange(0, kScalingShapes - 1)->Unit(benchmark::kMillisecond);
}

BENCHMARK(BM_DecodePiecewise)->Apply(everyShape);
BENCHMARK(BM_WarmDecodeFlipEncodeWrite)->Apply(everyShape);
BENCHMARK(BM_WarmTap)->Apply(everyShape);
BENCHMARK(BM_ColdTapExtensionProcess)->Apply(everyShape)->Iterations(5);
BENCHMARK(BM_ColdTimelineRequestExtensionProcess)->Apply(everyShape)->Iterations(5);
BENCHMARK(BM_ColdTapProcess)->Apply(everyShape)->Iterations(5);
BENCHMARK(BM_ColdTimelineRequestProcess)->Apply(everyShape)->Iterations(5);
BENCHMARK(BM_ColdRenderProcess)->Apply(everyShape)->Iterations(5);
BENCHMARK(BM_ColdRenderHostProcess)->Apply(everyShape)->Iterations(5);
BENCHMARK(BM_IdleProcess)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_ColdTapExtensionProcessBaseline)->Apply(everyShape)->Iterations(5);
BENCHMARK(BM_ColdTapBaseline)->Apply(everyShape)->Iterations(5);
BENCHMARK(BM_ColdTimelineRequestBaseline)->Apply(everyShape)->Iterations(5);
BENCHMARK(BM_ColdRenderBaseline)->Apply(everyShape)->Iterations(5);

}  // namespace
}  // namespace pellory::bench

BENCHMARK_MAIN();
