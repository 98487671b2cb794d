// Every complication request reads the watch's cached snapshot afresh and decodes it whole; drawing a
// complication then looks at today's items only. The floor is the read and decode, measured below on the
// same large snapshot in the same run as a timeline request followed by layout and PNG of each family.
// Then the extension as the watch runs it: a cold process of its own (`pellory watch-widget …`) answering
// a timeline request and drawing the rectangular complication, on each snapshot size of the scaling table
// (0: about 15 KB, 1: 240 KB, 2: 6 MB, 3: 24 MB), with the median of the runs' peak resident memory, whole
// process (counter peakMiB, from wait4). The watch's platform gives a complication extension 15 MB. The
// extension's own program (`pellory-watch-widget-extension request …`) is the process the watch starts;
// the host's command beside it starts that program. With PELLORY_BASELINE_PROGRAM set to the one-binary
// build from before the extension had a program of its own, the request runs on it too.

#include <benchmark/benchmark.h>

#include <array>

#include "child_process.h"
#include "daymodel/build_settings.h"
#include "large_snapshot.h"
#include "platform/base/test_folder.h"
#include "platform/calendar/fixed_wall_clock.h"
#include "platform/drawing/pango_text_measurer.h"
#include "platform/drawing/renderer.h"
#include "platform/resources/resource_bundle.h"
#include "platform/widgetkit/device_class.h"
#include "platform/widgetkit/widget_host.h"
#include "watchwidget/pellory_watch_widget.h"
#include "watchwidget/watch_snapshot_loader.h"

namespace pellory::watchwidget {
namespace {

// The benchmark process as the extension on a watch whose app group holds the large snapshot.
struct LargeSnapshotWatch {
  base::TestFolder folder;
  storage::Device device{base::DeviceKind::Watch, folder.path() / "watch"};

  LargeSnapshotWatch() {
    auto suite = storage::openAppGroupSuite(device, daymodel::build::kAppGroupID);
    if (!suite ||
        !(*suite)
             ->write(daymodel::kWidgetSharableDataKey, storage::StoredValue::data(bench::largeSnapshotJson()))
             .ok()) {
      std::abort();
    }
    widgetkit::ExtensionEnvironment process = watchWidgetProcess().defaults();
    process.device = device;
    process.calendar = calendar::DeviceCalendar(
        calendar::CalendarSettings{"UTC", "en_US", "gregorian"},
        std::make_shared<calendar::FixedWallClock>(calendar::Instant(std::chrono::seconds(1'741'168'800))));
    watchWidgetProcess().configure(std::move(process));
  }

  static LargeSnapshotWatch& shared() {
    static LargeSnapshotWatch watch;
    return watch;
  }
};

void BM_LoadLargeCachedSnapshot(benchmark::State& state) {
  LargeSnapshotWatch::shared();
  for (auto _ : state) {
    daymodel::WidgetSharable snapshot =
        loadWatchWidgetSharable(watchWidgetProcess().environment().calendar.now());
    benchmark::DoNotOptimize(snapshot);
  }
}
BENCHMARK(BM_LoadLargeCachedSnapshot)->Unit(benchmark::kMillisecond);

void BM_TimelineLayoutAndPNGOfLargeCachedSnapshot(benchmark::State& state) {
  LargeSnapshotWatch::shared();
  const auto family = static_cast<base::WidgetFamily>(state.range(0));
  const auto resources = std::make_shared<const resources::ResourceBundle>(
      resources::ResourceBundle::load(resources::defaultResourcesRoot(), "PelloryWatchWidgetExtension")
          .value());
  widgetkit::WidgetHostSettings settings;
  settings.colorScheme = ui::ColorScheme::Dark;
  const widgetkit::WidgetHost host(
      widgetkit::DeviceClass::watch45mm(), settings, resources,
      std::make_shared<const calendar::DeviceCalendar>(watchWidgetProcess().environment().calendar));
  const PelloryWatchWidget widget;
  drawing::PangoTextMeasurer measurer;
  for (auto _ : state) {
    std::optional<WatchWidgetEntry> entry;
    widget.provider().getTimeline(
        widgetkit::TimelineProviderContext::onWatch(family, false),
        [&](const widgetkit::Timeline<WatchWidgetEntry>& timeline) { entry = timeline.entries.front(); });
    const ui::LayoutRecord record =
        host.layout(widget.content(std::move(*entry)), widget.configuration(), family, measurer).value();
    base::Result<std::string> png =
        drawing::renderPNG(record, {.scale = widgetkit::kWatchDisplayScale, .background = {0, 0, 0, 1}});
    benchmark::DoNotOptimize(png);
  }
  state.SetLabel(std::string(base::widgetFamilyName(family)));
}
BENCHMARK(BM_TimelineLayoutAndPNGOfLargeCachedSnapshot)
    ->Arg(static_cast<int>(base::WidgetFamily::accessoryCircular))
    ->Arg(static_cast<int>(base::WidgetFamily::accessoryRectangular))
    ->Arg(static_cast<int>(base::WidgetFamily::accessoryInline))
    ->Arg(static_cast<int>(base::WidgetFamily::accessoryCorner))
    ->Unit(benchmark::kMillisecond);

// A data folder whose watch holds one size of snapshot as the watch app's cache.
struct PreparedWatch {
  base::TestFolder folder;

  explicit PreparedWatch(int shape) {
    auto suite = storage::openAppGroupSuite(storage::Device(base::DeviceKind::Watch, folder.path() / "watch"),
                                            daymodel::build::kAppGroupID);
    const std::string json = bench::largeSnapshotJson(bench::scalingShape(shape));
    if (!suite || !(*suite)->write(daymodel::kWidgetSharableDataKey, storage::StoredValue::data(json)))
      std::abort();
  }

  // `pellory watch-widget ARGUMENTS`, or the program given with ARGUMENTS.
  std::vector<std::string> command(const std::vector<std::string>& arguments,
                                   const std::string& extension = "") const {
    std::vector<std::string> line{extension};
    if (extension.empty()) line = {bench::pelloryProgram(), "watch-widget"};
    line.insert(line.end(), arguments.begin(), arguments.end());
    line.insert(line.end(), {"--data-dir", folder.path().string(), "--now", "2025-03-05T12:00:00+00:00",
                             "--time-zone", "UTC", "--locale", "en_US"});
    return line;
  }
};

void BM_ColdComplicationTimelineRequestProcess(benchmark::State& state) {
  const PreparedWatch watch(static_cast<int>(state.range(0)));
  bench::runChildEachIteration(state,
                               watch.command({"request", "timeline", "--family", "accessoryRectangular"}));
}
BENCHMARK(BM_ColdComplicationTimelineRequestProcess)
    ->DenseRange(0, bench::kScalingShapes - 1)
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond);

void BM_ColdComplicationTimelineRequestExtensionProcess(benchmark::State& state) {
  const PreparedWatch watch(static_cast<int>(state.range(0)));
  bench::runChildEachIteration(state,
                               watch.command({"request", "timeline", "--family", "accessoryRectangular"},
                                             bench::extensionProgram("pellory-watch-widget-extension")));
}
BENCHMARK(BM_ColdComplicationTimelineRequestExtensionProcess)
    ->DenseRange(0, bench::kScalingShapes - 1)
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond);

// Every request the watch's host makes of the extension's own program, on the 24 MB snapshot: the three
// provider requests and the archived view, each for every family (the family is the second argument).
// Counter peakMB: the median peak in decimal megabytes, against the platform's 15 MB.
void everyRequestOn24MB(benchmark::State& state, const std::string& extension) {
  static const PreparedWatch watch(3);
  constexpr std::array<const char*, 4> kFamilies = {"accessoryCircular", "accessoryRectangular",
                                                    "accessoryInline", "accessoryCorner"};
  const std::string family =
      std::string("--family=") + kFamilies.at(static_cast<std::size_t>(state.range(1)));
  std::vector<std::string> verb = {"view", family};
  if (state.range(0) < 3) {
    constexpr std::array<const char*, 3> kRequests = {"placeholder", "snapshot", "timeline"};
    verb = {"request", kRequests.at(static_cast<std::size_t>(state.range(0))), family};
  }
  bench::runChildEachIteration(state, watch.command(verb, extension));
  state.counters["peakMB"] = state.counters["peakMiB"] * 1.048576;
  state.SetLabel(verb.front() == "view" ? "view" : verb[1]);
}

void BM_EveryComplicationRequestOn24MB(benchmark::State& state) {
  everyRequestOn24MB(state, bench::extensionProgram("pellory-watch-widget-extension"));
}

// The same on the extension program beside PELLORY_BASELINE_PROGRAM.
void BM_EveryComplicationRequestOn24MBBaseline(benchmark::State& state) {
  if (bench::baselineProgram().empty()) return state.SkipWithError("PELLORY_BASELINE_PROGRAM is not set");
  everyRequestOn24MB(state, bench::baselineExtensionProgram("pellory-watch-widget-extension"));
}

void everyRequest(benchmark::internal::Benchmark* benchmark) {
  benchmark->ArgNames({"request", "family"})
      ->ArgsProduct({{0, 1, 2, 3}, {0, 1, 2, 3}})
      ->Iterations(3)
      ->Unit(benchmark::kMillisecond);
}
BENCHMARK(BM_EveryComplicationRequestOn24MB)->Apply(everyRequest);
BENCHMARK(BM_EveryComplicationRequestOn24MBBaseline)->Apply(everyRequest);

void BM_ColdComplicationTimelineRequestOneBinary(benchmark::State& state) {
  if (bench::baselineProgram().empty()) {
    state.SkipWithError("PELLORY_BASELINE_PROGRAM is not set");
    return;
  }
  const PreparedWatch watch(static_cast<int>(state.range(0)));
  bench::runChildEachIteration(
      state, watch.command({"watch-widget", "request", "timeline", "--family", "accessoryRectangular"},
                           bench::baselineProgram()));
}
BENCHMARK(BM_ColdComplicationTimelineRequestOneBinary)
    ->DenseRange(0, bench::kScalingShapes - 1)
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond);

void BM_ColdComplicationRenderProcess(benchmark::State& state) {
  const PreparedWatch watch(static_cast<int>(state.range(0)));
  const std::string png = (watch.folder.path() / "complication.png").string();
  bench::runChildEachIteration(state,
                               watch.command({"render", "--family", "accessoryRectangular", "--out", png}));
}
BENCHMARK(BM_ColdComplicationRenderProcess)
    ->DenseRange(0, bench::kScalingShapes - 1)
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace pellory::watchwidget

BENCHMARK_MAIN();
