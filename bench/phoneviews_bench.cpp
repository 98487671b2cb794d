// A timeline request of the plain large widget on a phone that stores the large snapshot (300 goals
// with 1,000 days each, 2,000 tasks), alone and followed by the layout and the 3× PNG of its entry.
// The peak resident memory of the process is reported with each: run one benchmark per process
// (--benchmark_filter) to read the figure of that path alone. Loading the stored snapshot alone is
// measured in child processes, copied out of SQLite whole (the baseline) and decoded as it streams.

#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <iostream>
#include <memory>
#include <sstream>

#include "daymodel/build_settings.h"
#include "daymodel/snapshot_json.h"
#include "large_snapshot.h"
#include "phonewidget/extension_process.h"
#include "phonewidget/provider.h"
#include "phonewidget/widget_bundle.h"
#include "platform/calendar/fixed_wall_clock.h"
#include "platform/drawing/pango_text_measurer.h"
#include "platform/drawing/renderer.h"
#include "platform/storage/key_value_suite.h"
#include "platform/widgetkit/widget_host.h"

namespace {

using namespace pellory;

// Stores the large snapshot on the phone as the phone application would: in a child process, so
// that making the document does not count towards the extension's memory.
void storeLargeSnapshot(const storage::Device& phone) {
  const pid_t child = ::fork();
  if (child == 0) {
    auto suite = storage::openAppGroupSuite(phone, daymodel::build::kAppGroupID);
    const bool stored = suite && (*suite)
                                     ->write(daymodel::kWidgetSharableDataKey,
                                             storage::StoredValue::data(bench::largeSnapshotJson()))
                                     .ok();
    ::_exit(stored ? 0 : 1);
  }
  int status = 0;
  if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    std::cerr << "cannot store the large snapshot under " << phone.root() << "\n";
    std::abort();
  }
}

// A phone in a fresh temporary folder holding the large snapshot, and the extension process on it.
// The clock stands on the snapshot's last day, 2025-03-05.
struct LargeSnapshotPhone {
  std::filesystem::path folder;

  LargeSnapshotPhone() {
    std::string pattern = (std::filesystem::temp_directory_path() / "pellory-phoneviews-XXXXXX").string();
    folder = ::mkdtemp(pattern.data());
    const storage::Device phone(base::DeviceKind::Phone, folder / "phone");
    storeLargeSnapshot(phone);
    widgetkit::ExtensionEnvironment environment = phonewidget::extensionProcess().defaults();
    environment.device = phone;
    environment.calendar = calendar::DeviceCalendar(
        calendar::CalendarSettings{"UTC", "en_US", "gregorian"},
        std::make_shared<calendar::FixedWallClock>(calendar::Instant(std::chrono::seconds(1'741'168'800))));
    static std::ostringstream discarded;
    environment.standardOutput = &discarded;
    phonewidget::extensionProcess().configure(std::move(environment));
  }
  ~LargeSnapshotPhone() { std::filesystem::remove_all(folder); }
};

const LargeSnapshotPhone& phone() {
  static const LargeSnapshotPhone instance;
  return instance;
}

double peakResidentMiB() {
  rusage usage{};
  ::getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_maxrss) / 1024.0;  // kilobytes on Linux
}

long residentKiB() {
  long pages = 0, resident = 0;
  std::FILE* statm = std::fopen("/proc/self/statm", "r");
  if (statm == nullptr || std::fscanf(statm, "%ld %ld", &pages, &resident) != 2) std::abort();
  std::fclose(statm);
  return resident * (::sysconf(_SC_PAGESIZE) / 1024);
}

// How far the resident memory of a fresh child of this process climbs above its start while `load`
// runs: each way of loading is measured from the same start, in the same run.
double childPeakGrowthMiB(const std::function<void()>& load) {
  int pipe[2];
  if (::pipe(pipe) != 0) std::abort();
  const pid_t child = ::fork();
  if (child == 0) {
    const long start = residentKiB();
    load();
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    const long growth = usage.ru_maxrss - start;
    ::_exit(::write(pipe[1], &growth, sizeof growth) == sizeof growth ? 0 : 1);
  }
  long growth = 0;
  int status = 0;
  const bool read = child > 0 && ::read(pipe[0], &growth, sizeof growth) == sizeof growth;
  ::close(pipe[0]);
  ::close(pipe[1]);
  if (!read || ::waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    std::abort();
  }
  return static_cast<double>(growth) / 1024.0;
}

// Loading the stored snapshot from the app group's suite, the stored bytes copied out of SQLite
// whole and decoded in place (`streamed` false, the baseline) or decoded as they stream out.
void loadStoredSnapshot(benchmark::State& state, bool streamed) {
  const storage::Device device(base::DeviceKind::Phone, phone().folder / "phone");
  double growth = 0;
  for (auto _ : state) {
    growth = childPeakGrowthMiB([&device, streamed] {
      auto suite = storage::openAppGroupSuite(device, daymodel::build::kAppGroupID,
                                              storage::SuiteOpening::ExistingOnly);
      if (!suite) std::abort();
      std::optional<daymodel::WidgetSharable> loaded;
      if (streamed) {
        (void)(*suite)->stream(daymodel::kWidgetSharableDataKey,
                               [&loaded](storage::StoredValue::Kind, base::ByteSource& bytes) {
                                 loaded = daymodel::decodeWidgetSharable(bytes).value();
                               });
      } else {
        loaded = daymodel::decodeWidgetSharableInPlace(
                     storage::readData(**suite, daymodel::kWidgetSharableDataKey).value())
                     .value();
      }
      if (!loaded || loaded->goals.empty()) std::abort();
    });
  }
  state.counters["peak_growth_MiB"] = growth;
}

void BM_LoadStoredSnapshotCopied(benchmark::State& state) {
  loadStoredSnapshot(state, false);
}
BENCHMARK(BM_LoadStoredSnapshotCopied)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_LoadStoredSnapshotStreamed(benchmark::State& state) {
  loadStoredSnapshot(state, true);
}
BENCHMARK(BM_LoadStoredSnapshotStreamed)->Unit(benchmark::kMillisecond)->Iterations(5);

phonewidget::SimpleEntry requestTimelineEntry() {
  std::optional<phonewidget::SimpleEntry> entry;
  phonewidget::Provider{}.getTimeline(
      widgetkit::TimelineProviderContext::onPhone(base::WidgetFamily::systemLarge, false),
      [&entry](widgetkit::Timeline<phonewidget::SimpleEntry> timeline) {
        entry = std::move(timeline.entries.front());
      });
  return std::move(*entry);
}

void BM_TimelineRequest(benchmark::State& state) {
  phone();
  for (auto _ : state) {
    phonewidget::SimpleEntry entry = requestTimelineEntry();
    benchmark::DoNotOptimize(entry);
  }
  state.counters["peak_rss_MiB"] = peakResidentMiB();
}
BENCHMARK(BM_TimelineRequest)->Unit(benchmark::kMillisecond);

// The large plain widget for the stored snapshot: the request and the layout, with the 3× PNG when
// `withPNG` (the platform's host draws what the extension lays out; both figures are of interest).
void timelineAndLargeWidget(benchmark::State& state, bool withPNG) {
  phone();
  const auto resources = std::make_shared<const resources::ResourceBundle>(
      resources::ResourceBundle::load(resources::defaultResourcesRoot(), "PelloryWidgetExtension").value());
  const widgetkit::WidgetHost host(widgetkit::DeviceClass::phone430(), widgetkit::WidgetHostSettings{},
                                   resources,
                                   std::make_shared<const calendar::DeviceCalendar>(
                                       phonewidget::extensionProcess().environment().calendar));
  const phonewidget::PhoneWidget widget =
      phonewidget::HomeScreenWidget{}.body(host.settings().platformVersion);
  drawing::PangoTextMeasurer measurer;
  std::size_t bytes = 0;
  for (auto _ : state) {
    const ui::LayoutRecord record = host.layout(widget.content(requestTimelineEntry()), widget.configuration,
                                                base::WidgetFamily::systemLarge, measurer)
                                        .value();
    bytes = withPNG ? drawing::renderPNG(record, {.scale = 3})->size() : record.nodes.size();
    benchmark::DoNotOptimize(bytes);
  }
  state.counters["peak_rss_MiB"] = peakResidentMiB();
}

void BM_TimelineRequestAndLargeWidgetLayout(benchmark::State& state) {
  timelineAndLargeWidget(state, false);
}
BENCHMARK(BM_TimelineRequestAndLargeWidgetLayout)->Unit(benchmark::kMillisecond);

void BM_TimelineRequestAndLargeWidgetPNG(benchmark::State& state) {
  timelineAndLargeWidget(state, true);
}
BENCHMARK(BM_TimelineRequestAndLargeWidgetPNG)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
