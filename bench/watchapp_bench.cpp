// The watch app on a heavy user's cached snapshot, on each size of the scaling table (the argument: 0 about
// 15 KB, 1 240 KB, 2 6 MB, 3 24 MB). In the benchmark's process, on a manual clock, with an in-process link
// and no phone behind it: start-up (the store reading and decoding the cache, the root view, today's page
// laid out and drawn as PNG); a tick (a tap on today's first row: the screen laid out, the row flipped and
// the cache written back whole) against its floor, the cache write alone (the snapshot encoded and
// stored as the store writes it); today's page drawn again; reading and decoding the cache. Then `watch run`
// as the user starts it, a cold process of its own (`pellory-watch watch run --virtual-time`): to its first
// drawn page and out (time and counter peakMiB, the median of the runs' peak resident memory), and with a
// tick and the page drawn again before it quits (peakMiB). With PELLORY_BASELINE_PROGRAM set to the
// `pellory` of an earlier build, the processes run on the `pellory-watch` beside it too (*Baseline rows).

#include <benchmark/benchmark.h>

#include <fstream>
#include <map>

#include "child_process.h"
#include "daymodel/build_settings.h"
#include "daymodel/snapshot_json.h"
#include "daymodel/stored_snapshot.h"
#include "large_snapshot.h"
#include "platform/base/test_folder.h"
#include "platform/calendar/fixed_wall_clock.h"
#include "platform/drawing/pango_text_measurer.h"
#include "platform/drawing/renderer.h"
#include "platform/link/in_process_pair.h"
#include "watchapp/pellory_watch_app.h"
#include "watchapp/pending_ticks.h"
#include "watchapp/watch_screen.h"

namespace pellory::bench {
namespace {

// A watch whose app group holds the snapshot of one size, in a data folder of its own.
struct CachedWatch {
  base::TestFolder folder;
  storage::Device device{base::DeviceKind::Watch, folder.path() / "watch"};

  explicit CachedWatch(int shape) {
    auto suite = storage::openAppGroupSuite(device, daymodel::build::kAppGroupID);
    if (!suite || !(*suite)
                       ->write(daymodel::kWidgetSharableDataKey,
                               storage::StoredValue::data(largeSnapshotJson(scalingShape(shape))))
                       .ok())
      std::abort();
  }
  static CachedWatch& ofShape(int shape) {
    static std::map<int, std::unique_ptr<CachedWatch>> watches;
    auto& watch = watches[shape];
    if (!watch) watch = std::make_unique<CachedWatch>(shape);
    return *watch;
  }
};

std::shared_ptr<const resources::ResourceBundle> watchResources() {
  static const auto bundle = std::make_shared<const resources::ResourceBundle>(
      resources::ResourceBundle::load(resources::defaultResourcesRoot(), "PelloryWatch").value());
  return bundle;
}

calendar::DeviceCalendar benchCalendar() {
  return calendar::DeviceCalendar(
      {"UTC", "en_US", "gregorian"},
      std::make_shared<calendar::FixedWallClock>(calendar::Instant(std::chrono::seconds(1'741'168'800))));
}

// The app as `pellory watch run` starts it, on a manual clock.
struct RunningApp {
  runloop::ManualClock clock;
  runloop::TaskQueue main{clock};
  link::InProcessPair pair{clock};
  std::shared_ptr<watchapp::WatchDataStore> store;
  std::shared_ptr<watchapp::WatchSession> session;
  std::unique_ptr<watchapp::PelloryWatchApp> app;
  drawing::PangoTextMeasurer measurer;
  std::unique_ptr<watchapp::WatchScreen> screen;

  explicit RunningApp(const storage::Device& device) {
    store = watchapp::WatchDataStore::create(
        {&main,
         benchCalendar(),
         [device](const std::string& groupID) -> base::Result<std::shared_ptr<storage::KeyValueSuite>> {
           auto suite = storage::openAppGroupSuite(device, groupID);
           if (!suite) return suite.error();
           return std::shared_ptr<storage::KeyValueSuite>(std::move(suite).value());
         },
         {},
         [this](const watchapp::PendingTick& tick) {
           session->sendAction(tick.action, tick.objectID, tick.dayKey, tick.identity);
         }});
    session = watchapp::WatchSession::create(
        {&main, &pair.watch(), store.get(), [] { return std::string("en_US"); }});
    app = std::make_unique<watchapp::PelloryWatchApp>(watchapp::PelloryWatchApp::Platform{
        &main, &pair.watch(), session, store, std::make_shared<haptics::HostHapticEngine>(), {}, {}, {}});
    screen = std::make_unique<watchapp::WatchScreen>(
        app->scene(), watchapp::WatchScreen::Options{.resources = watchResources()}, measurer);
  }
  std::string drawnPage() {
    return drawing::renderPNG(screen->layout(),
                              {.scale = watchapp::WatchScreen::kScale, .background = {0, 0, 0, 1}})
        .value();
  }
};

int shapeOf(const benchmark::State& state) {
  return static_cast<int>(state.range(0));
}

void BM_ReadAndDecodeCache(benchmark::State& state) {
  const CachedWatch& watch = CachedWatch::ofShape(shapeOf(state));
  for (auto _ : state) {
    auto suite = storage::openAppGroupSuite(watch.device, daymodel::build::kAppGroupID);
    auto decoded =
        daymodel::decodeWidgetSharableInPlace(*storage::readData(**suite, daymodel::kWidgetSharableDataKey));
    benchmark::DoNotOptimize(decoded);
  }
}

void BM_StartUpToFirstDrawnPage(benchmark::State& state) {
  const CachedWatch& watch = CachedWatch::ofShape(shapeOf(state));
  for (auto _ : state) {
    RunningApp running(watch.device);
    benchmark::DoNotOptimize(running.drawnPage());
  }
}

// The floor of a tick: the write it makes, as the store makes it (the app group's suite opened, the
// snapshot with one task flipped written back whole as it is encoded together with the tick waiting for
// the phone, the suite closed). A value written
// unchanged would cost less: the suite's database leaves the pages alone that a write does not change.
void BM_CacheWrite(benchmark::State& state) {
  const CachedWatch& watch = CachedWatch::ofShape(shapeOf(state));
  daymodel::WidgetSharable snapshot = RunningApp(watch.device).store->sharable();
  for (auto _ : state) {
    snapshot.tasks.front().isDone = !snapshot.tasks.front().isDone;
    auto suite = storage::openAppGroupSuite(watch.device, daymodel::build::kAppGroupID);
    watchapp::PendingTick tick;
    tick.identity = "tick";
    tick.objectID = snapshot.tasks.front().objectIDString;
    const storage::StoredValue ticks = storage::StoredValue::data(watchapp::encodePendingTicks({tick}));
    const storage::KeyValueSuite::KeyedValue pending[] = {
        {watchapp::WatchDataStore::kPendingTicksKey, ticks}};
    if (!suite ||
        !(*suite)->writeTogetherPiecewise(
            {daymodel::kWidgetSharableDataKey, daymodel::piecewiseWidgetSharable(snapshot)}, pending))
      return state.SkipWithError("the cache write failed");
  }
}

// A tap on today's first row as the screen takes it: the screen laid out, the tap hit-tested, the row
// flipped and the cache written back.
void BM_Tick(benchmark::State& state) {
  const CachedWatch& watch = CachedWatch::ofShape(shapeOf(state));
  RunningApp running(watch.device);
  running.drawnPage();
  for (auto _ : state) {
    if (!running.screen->tapRow(1)) return state.SkipWithError("row 1 is not on screen");
  }
}

void BM_PageDrawn(benchmark::State& state) {
  const CachedWatch& watch = CachedWatch::ofShape(shapeOf(state));
  RunningApp running(watch.device);
  for (auto _ : state) benchmark::DoNotOptimize(running.drawnPage());
}

void everyShape(benchmark::internal::Benchmark* benchmark) {
  benchmark->DenseRange(0, kScalingShapes - 1)->Unit(benchmark::kMillisecond);
}
BENCHMARK(BM_ReadAndDecodeCache)->Apply(everyShape);
BENCHMARK(BM_StartUpToFirstDrawnPage)->Apply(everyShape);
BENCHMARK(BM_CacheWrite)->Apply(everyShape);
BENCHMARK(BM_Tick)->Apply(everyShape);
BENCHMARK(BM_PageDrawn)->Apply(everyShape);

// `watch run` on one size's cache with a script of its own: the page drawn, then for a tick a tap on the
// first row and the page drawn again.
std::vector<std::string> watchRun(const std::string& program, int shape, bool tick) {
  const CachedWatch& watch = CachedWatch::ofShape(shape);
  const std::string picture = (watch.folder.path() / "page.png").string();
  const std::string script = (watch.folder.path() / (tick ? "tick.txt" : "start.txt")).string();
  std::ofstream(script) << "render " << picture << "\n"
                        << (tick ? "tap-row 1\nrender " + picture + "\n" : "") << "quit\n";
  return {program,       "watch",
          "run",         "--virtual-time",
          "--script",    script,
          "--data-dir",  watch.folder.path().string(),
          "--now",       "2025-03-05T10:00:00Z",
          "--time-zone", "UTC",
          "--locale",    "en_US",
          "--languages", "en"};
}

void BM_ColdStartToFirstPageProcess(benchmark::State& state) {
  runChildEachIteration(state, watchRun(extensionProgram("pellory-watch"), shapeOf(state), false));
}

void BM_RunWithATickProcess(benchmark::State& state) {
  runChildEachIteration(state, watchRun(extensionProgram("pellory-watch"), shapeOf(state), true));
}

void BM_ColdStartToFirstPageProcessBaseline(benchmark::State& state) {
  if (baselineProgram().empty()) return state.SkipWithError("PELLORY_BASELINE_PROGRAM is not set");
  runChildEachIteration(state, watchRun(baselineExtensionProgram("pellory-watch"), shapeOf(state), false));
}

void BM_RunWithATickProcessBaseline(benchmark::State& state) {
  if (baselineProgram().empty()) return state.SkipWithError("PELLORY_BASELINE_PROGRAM is not set");
  runChildEachIteration(state, watchRun(baselineExtensionProgram("pellory-watch"), shapeOf(state), true));
}

void everyShapeAsProcess(benchmark::internal::Benchmark* benchmark) {
  benchmark->DenseRange(0, kScalingShapes - 1)->Unit(benchmark::kMillisecond)->Iterations(3);
}
BENCHMARK(BM_ColdStartToFirstPageProcess)->Apply(everyShapeAsProcess);
BENCHMARK(BM_RunWithATickProcess)->Apply(everyShapeAsProcess);
BENCHMARK(BM_ColdStartToFirstPageProcessBaseline)->Apply(everyShapeAsProcess);
BENCHMARK(BM_RunWithATickProcessBaseline)->Apply(everyShapeAsProcess);

}  // namespace
}  // namespace pellory::bench
BENCHMARK_MAIN();
