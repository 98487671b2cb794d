// A tap's toggle reads the whole stored snapshot, flips one entry and writes the whole snapshot back
// inside one atomic update of the app group's suite. Its floor is decoding and encoding that snapshot;
// the benchmarks below measure both on the same large snapshot, in the same run.

#include <benchmark/benchmark.h>

#include <sstream>

#include "daymodel/build_settings.h"
#include "daymodel/snapshot_json.h"
#include "large_snapshot.h"
#include "phonewidget/persistence_service.h"
#include "platform/base/test_folder.h"
#include "platform/calendar/fixed_wall_clock.h"

namespace pellory::bench {
namespace {

// A phone whose app group holds the large snapshot.
struct LargeSnapshotPhone {
  base::TestFolder folder;
  storage::Device device{base::DeviceKind::Phone, folder.path() / "phone"};
  std::string json = bench::largeSnapshotJson();
  std::ostringstream out;
  std::ostringstream err;

  LargeSnapshotPhone() {
    auto suite = storage::openAppGroupSuite(device, daymodel::build::kAppGroupID);
    if (!suite || !(*suite)->write(daymodel::kWidgetSharableDataKey, storage::StoredValue::data(json)).ok())
      std::abort();
  }
  widgetkit::ExtensionEnvironment environment() {
    widgetkit::ExtensionEnvironment environment = phonewidget::extensionProcess().defaults();
    environment.device = device;
    environment.calendar = calendar::DeviceCalendar(
        calendar::CalendarSettings{"UTC", "en_US", "gregorian"},
        std::make_shared<calendar::FixedWallClock>(calendar::Instant(std::chrono::seconds(1'741'168'800))));
    environment.standardOutput = &out;
    environment.standardError = &err;
    return environment;
  }
};

void BM_DecodeThenEncodeLargeSnapshot(benchmark::State& state) {
  LargeSnapshotPhone phone;
  for (auto _ : state) {
    base::Result<daymodel::WidgetSharable> decoded = daymodel::decodeWidgetSharable(phone.json);
    std::string encoded = daymodel::encodeWidgetSharable(*decoded);
    benchmark::DoNotOptimize(encoded);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(phone.json.size()));
}
BENCHMARK(BM_DecodeThenEncodeLargeSnapshot)->Unit(benchmark::kMillisecond);

// What a toggle cannot avoid: a copy of the stored bytes, decoded in place, and the encode.
void BM_CopyDecodeInPlaceThenEncodeLargeSnapshot(benchmark::State& state) {
  LargeSnapshotPhone phone;
  for (auto _ : state) {
    base::Result<daymodel::WidgetSharable> decoded = daymodel::decodeWidgetSharableInPlace(phone.json);
    std::string encoded = daymodel::encodeWidgetSharable(*decoded);
    benchmark::DoNotOptimize(encoded);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(phone.json.size()));
}
BENCHMARK(BM_CopyDecodeInPlaceThenEncodeLargeSnapshot)->Unit(benchmark::kMillisecond);

void BM_ToggleGoalInLargeSnapshot(benchmark::State& state) {
  LargeSnapshotPhone phone;
  phonewidget::PersistenceService service(phone.environment());
  const std::string id = daymodel::decodeWidgetSharable(phone.json)->goals.at(150).objectIDString;
  for (auto _ : state) {
    if (!service.toggleGoalInSnapshot(id)) state.SkipWithError("the toggle failed");
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(phone.json.size()));
}
BENCHMARK(BM_ToggleGoalInLargeSnapshot)->Unit(benchmark::kMillisecond);

void BM_ToggleTaskInLargeSnapshot(benchmark::State& state) {
  LargeSnapshotPhone phone;
  phonewidget::PersistenceService service(phone.environment());
  const std::string id = daymodel::decodeWidgetSharable(phone.json)->tasks.at(1000).objectIDString;
  for (auto _ : state) {
    if (!service.toggleTaskInSnapshot(id)) state.SkipWithError("the toggle failed");
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(phone.json.size()));
}
BENCHMARK(BM_ToggleTaskInLargeSnapshot)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace pellory::bench

BENCHMARK_MAIN();
