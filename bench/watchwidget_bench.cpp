// Every complication request reads the watch's cached snapshot afresh and decodes it whole; drawing a
// complication then looks at today's items only. The floor is the read and decode, measured below on the
// same large snapshot in the same run as a timeline request followed by layout and PNG of each family.

#include <benchmark/benchmark.h>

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
  TestFolder folder;
  Device device{DeviceKind::Watch, folder.path() / "watch"};

  LargeSnapshotWatch() {
    auto suite = openAppGroupSuite(device, build::kAppGroupID);
    if (!suite ||
        !(*suite)->write(kWidgetSharableDataKey, StoredValue::data(bench::largeSnapshotJson())).ok()) {
      std::abort();
    }
    WatchWidgetProcess process = WatchWidgetProcess::defaults();
    process.device = device;
    process.calendar =
        DeviceCalendar(CalendarSettings{"UTC", "en_US", "gregorian"},
                       std::make_shared<FixedWallClock>(Instant(std::chrono::seconds(1'741'168'800))));
    configureWatchWidgetProcess(std::move(process));
  }

  static LargeSnapshotWatch& shared() {
    static LargeSnapshotWatch watch;
    return watch;
  }
};

void BM_LoadLargeCachedSnapshot(benchmark::State& state) {
  LargeSnapshotWatch::shared();
  for (auto _ : state) {
    WidgetSharable snapshot = loadWatchWidgetSharable();
    benchmark::DoNotOptimize(snapshot);
  }
}
BENCHMARK(BM_LoadLargeCachedSnapshot)->Unit(benchmark::kMillisecond);

void BM_TimelineLayoutAndPNGOfLargeCachedSnapshot(benchmark::State& state) {
  LargeSnapshotWatch::shared();
  const auto family = static_cast<WidgetFamily>(state.range(0));
  const auto resources = std::make_shared<const resources::ResourceBundle>(
      resources::ResourceBundle::load(resources::defaultResourcesRoot(), "PelloryWatchWidgetExtension")
          .value());
  widgetkit::WidgetHostSettings settings;
  settings.colorScheme = ui::ColorScheme::Dark;
  const widgetkit::WidgetHost host(widgetkit::DeviceClass::watch45mm(), settings, resources);
  const PelloryWatchWidget widget;
  ui::PangoTextMeasurer measurer;
  for (auto _ : state) {
    std::optional<WatchWidgetEntry> entry;
    widget.provider().getTimeline(
        widgetkit::TimelineProviderContext::onWatch(family, false),
        [&](const widgetkit::Timeline<WatchWidgetEntry>& timeline) { entry = timeline.entries.front(); });
    const ui::LayoutRecord record =
        host.layout(widget.content(std::move(*entry)), widget.configuration(), family, measurer).value();
    Result<std::string> png =
        ui::renderPNG(record, {.scale = widgetkit::kWatchDisplayScale, .background = {0, 0, 0, 1}});
    benchmark::DoNotOptimize(png);
  }
  state.SetLabel(std::string(widgetFamilyName(family)));
}
BENCHMARK(BM_TimelineLayoutAndPNGOfLargeCachedSnapshot)
    ->Arg(static_cast<int>(WidgetFamily::accessoryCircular))
    ->Arg(static_cast<int>(WidgetFamily::accessoryRectangular))
    ->Arg(static_cast<int>(WidgetFamily::accessoryInline))
    ->Arg(static_cast<int>(WidgetFamily::accessoryCorner))
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace pellory::watchwidget

BENCHMARK_MAIN();
