// The watch app on the large snapshot in its cache. Start-up (the store reading and decoding the cache,
// the root view, today's page laid out and drawn as PNG), a tick (the optimistic change and the cache
// written back whole) and a page drawn again, each against the floor of reading and decoding the cache
// in the same run. The link is an in-process pair with no phone behind it.

#include <benchmark/benchmark.h>

#include "daymodel/build_settings.h"
#include "daymodel/snapshot_json.h"
#include "large_snapshot.h"
#include "platform/base/test_folder.h"
#include "platform/calendar/fixed_wall_clock.h"
#include "platform/drawing/pango_text_measurer.h"
#include "platform/drawing/renderer.h"
#include "platform/link/in_process_pair.h"
#include "watchapp/pellory_watch_app.h"
#include "watchapp/watch_screen.h"

namespace pellory::bench {
namespace {

// A watch whose app group holds the large snapshot.
struct LargeSnapshotWatch {
  base::TestFolder folder;
  storage::Device device{base::DeviceKind::Watch, folder.path() / "watch"};
  std::string firstTaskID;

  LargeSnapshotWatch() {
    const std::string json = bench::largeSnapshotJson();
    firstTaskID = daymodel::decodeWidgetSharable(json)->tasks.front().objectIDString;
    auto suite = storage::openAppGroupSuite(device, daymodel::build::kAppGroupID);
    if (!suite || !(*suite)->write(daymodel::kWidgetSharableDataKey, storage::StoredValue::data(json)).ok())
      std::abort();
  }
  static LargeSnapshotWatch& shared() {
    static LargeSnapshotWatch watch;
    return watch;
  }
};

std::shared_ptr<const resources::ResourceBundle> watchResources() {
  static const auto bundle = std::make_shared<const resources::ResourceBundle>(
      resources::ResourceBundle::load(resources::defaultResourcesRoot(), "PelloryWatch").value());
  return bundle;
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
         calendar::DeviceCalendar({"UTC", "en_US", "gregorian"},
                                  std::make_shared<calendar::FixedWallClock>(
                                      calendar::Instant(std::chrono::seconds(1'741'168'800)))),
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

void BM_ReadAndDecodeLargeCache(benchmark::State& state) {
  const LargeSnapshotWatch& watch = LargeSnapshotWatch::shared();
  for (auto _ : state) {
    auto suite = storage::openAppGroupSuite(watch.device, daymodel::build::kAppGroupID);
    auto decoded =
        daymodel::decodeWidgetSharableInPlace(*storage::readData(**suite, daymodel::kWidgetSharableDataKey));
    benchmark::DoNotOptimize(decoded);
  }
}
BENCHMARK(BM_ReadAndDecodeLargeCache)->Unit(benchmark::kMillisecond);

void BM_StartUpToFirstDrawnPage(benchmark::State& state) {
  const LargeSnapshotWatch& watch = LargeSnapshotWatch::shared();
  for (auto _ : state) {
    RunningApp running(watch.device);
    benchmark::DoNotOptimize(running.drawnPage());
  }
}
BENCHMARK(BM_StartUpToFirstDrawnPage)->Unit(benchmark::kMillisecond);

void BM_TickWithCacheWrite(benchmark::State& state) {
  const LargeSnapshotWatch& watch = LargeSnapshotWatch::shared();
  RunningApp running(watch.device);
  for (auto _ : state) running.store->toggleTask(watch.firstTaskID);
}
BENCHMARK(BM_TickWithCacheWrite)->Unit(benchmark::kMillisecond);

void BM_PageDrawn(benchmark::State& state) {
  const LargeSnapshotWatch& watch = LargeSnapshotWatch::shared();
  RunningApp running(watch.device);
  for (auto _ : state) benchmark::DoNotOptimize(running.drawnPage());
}
BENCHMARK(BM_PageDrawn)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace pellory::bench
BENCHMARK_MAIN();
