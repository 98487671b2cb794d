// The simulator as a person uses it: `pellory simulate` runs as a process of its own with a page's event
// stream open, and a tap is the page's POST of a click on the large widget's first task or goal.
//
// BM_TapToPushedPicture: wall time from the tap's request until the page holds the widget's new picture,
// that is the pushed surface event whose count ("N out of M") shows the tap, and the PNG it names fetched
// as the page's <img> does. Between taps the simulator comes to rest (the other widgets redrawn, the phone
// application's publishing to the watch and the watch's redraws done; not timed), as between a person's
// taps. Against it, in the same run and on the same data, BM_BareRender: one cold `pellory widget render`
// of the same widget, the least any redraw costs (a tap's host run taps and then draws the widget again;
// the other widgets follow in one more host run). Both take the data: 0 the sample records, 1 the large
// snapshot (300 goals with 1,000 done days each and 2,000 tasks, about 6 MB of JSON) entered into the
// phone's records; the counter snapshotKB is the widget snapshot the phone then publishes. The target is
// 100 ms on the sample records.
//
// BM_ServerMemoryOverTaps: 1,000 such taps on the sample records in one simulator, each once the redraw
// after the one before has ended; the counters are the simulator process's peak resident memory (VmHWM,
// the whole process; its children are processes of their own) and its resident memory then (VmRSS) after
// the 10th, the 100th and the 1,000th tap, and the peak's growth from the 100th to the 1,000th in KiB
// (what is still growing then is kept for every tap). The page's memory over the same taps:
// tests/browser/page_memory.bench.mjs (`npm run page-memory`).

#include <benchmark/benchmark.h>

#include <fstream>
#include <map>
#include <string_view>

#include "child_process.h"
#include "daymodel/build_settings.h"
#include "daymodel/stored_snapshot.h"
#include "large_snapshot.h"
#include "phoneapp/sample_records.h"
#include "platform/base/test_folder.h"
#include "platform/storage/key_value_suite.h"
#include "platform/storage/private_files.h"
#include "simulator/testing/running_simulator.h"

namespace pellory::bench {
namespace {

using namespace std::chrono_literals;

constexpr const char* kLarge = "PelloryWidget-systemLarge";

// A data folder for the simulator: new (it seeds the sample records), or a phone holding the large
// snapshot in its records.
struct PreparedData {
  base::TestFolder folder;
  explicit PreparedData(int data) {
    if (data == 0) return;
    const storage::Device phone(base::DeviceKind::Phone, folder.path() / "phone");
    if (!storage::makePrivateFolders(phone.root())) std::abort();
    if (!phoneapp::recordsFromSample(phone, calendar::DeviceCalendar::current(), largeSnapshot()))
      std::abort();
  }
};

// The "N out of M" a surface event's texts show, or nothing.
std::optional<std::string> countShown(const std::string& surfaceJson) {
  const std::size_t outOf = surfaceJson.find(" out of ");
  if (outOf == std::string::npos) return std::nullopt;
  const std::size_t start = surfaceJson.rfind('"', outOf);
  const std::size_t end = surfaceJson.find('"', outOf);
  if (start == std::string::npos || end == std::string::npos) return std::nullopt;
  return surfaceJson.substr(start + 1, end - start - 1);
}

// Long-running page and simulator, and the tap that flips the large widget's first goal.
class TappedSimulator {
 public:
  explicit TappedSimulator(const PreparedData& data)
      : simulator_(pelloryProgram(), data.folder.path()), reader_("127.0.0.1", simulator_.port) {
    const auto large = simulator_.events.waitFor(
        "surface", [](const std::string& d) { return simulator::isSurface(d, kLarge) && countShown(d); }, 0,
        60s);
    if (!large) {
      failure_ = "the large widget was not drawn: " + simulator_.failure;
      return;
    }
    shown_ = *countShown(large->data);
    const auto goal = simulator::buttonMiddle(large->data, "Update");
    if (!goal) {
      failure_ = "the large widget shows no task or goal";
      return;
    }
    tap_ = std::string(R"({"id":")") + kLarge + R"(","x":)" + std::to_string(goal->x) + R"(,"y":)" +
           std::to_string(goal->y) + "}";
  }

  const std::string& failure() const { return failure_; }
  pid_t pid() const { return simulator_.pid(); }

  // One tap until its picture is on the page; false (with the reason in failure()) when it does not come.
  bool tapUntilPictured() {
    const std::size_t mark = lastTap_ = simulator_.events.mark();
    const auto tapped = simulator_.post("/widget/tap", tap_);
    if (tapped.status != 200) {
      failure_ = "the tap was refused: " + tapped.body;
      return false;
    }
    const auto pushed = simulator_.events.waitFor(
        "surface",
        [&](const std::string& d) {
          const auto count = simulator::isSurface(d, kLarge) ? countShown(d) : std::nullopt;
          return count && *count != shown_;
        },
        mark, 60s);
    if (!pushed) {
      failure_ = "no picture showed the tap";
      return false;
    }
    shown_ = *countShown(pushed->data);
    const auto picture = reader_.Get(std::string("/picture/") + kLarge + ".png");
    if (!picture || picture->status != 200) {
      failure_ = "the picture could not be fetched";
      return false;
    }
    return true;
  }

  // Until the last tap's redraw of the other widgets has ended (its last step reads the phone's records
  // again); false when it does not.
  bool settle() {
    if (simulator_.events.waitFor(
            "records", [](const std::string&) { return true; }, lastTap_, 60s))
      return true;
    failure_ = "the redraw after the tap did not end";
    return false;
  }
  // Until all a tap set going has ended (the phone application publishing the change to the watch, the
  // watch's complications and screen redrawn), as before a person's next tap.
  bool settleFully() {
    if (settle() && simulator_.events.waitForQuiet(1s)) return true;
    failure_ = "the simulator did not come to rest after the tap";
    return false;
  }

 private:
  simulator::RunningSimulator simulator_;
  httplib::Client reader_;
  std::string tap_;
  std::string shown_;
  std::string failure_;
  std::size_t lastTap_ = 0;
};

// A field of a process's /proc status in KiB ("VmHWM:", "VmRSS:"); 0 when it cannot be read.
long statusKiB(pid_t pid, std::string_view field) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(status, line);) {
    if (line.starts_with(field)) return std::stol(line.substr(field.size()));
  }
  return 0;
}

void BM_TapToPushedPicture(benchmark::State& state) {
  const PreparedData data(static_cast<int>(state.range(0)));
  TappedSimulator simulator(data);
  if (!simulator.failure().empty()) return state.SkipWithError(simulator.failure().c_str());
  for (auto _ : state) {
    if (!simulator.tapUntilPictured()) return state.SkipWithError(simulator.failure().c_str());
    state.PauseTiming();
    const bool settled = simulator.settleFully();
    state.ResumeTiming();
    if (!settled) return state.SkipWithError(simulator.failure().c_str());
  }
}

void BM_BareRender(benchmark::State& state) {
  const PreparedData data(static_cast<int>(state.range(0)));
  if (state.range(0) == 0) {
    // The sample records, as the simulator seeds them.
    const simulator::RunningSimulator seeded(pelloryProgram(), data.folder.path());
    if (seeded.port == 0) return state.SkipWithError(seeded.failure.c_str());
  }
  // The widget snapshot the phone published, which every run of the extension reads.
  const storage::Device phone(base::DeviceKind::Phone, data.folder.path() / "phone");
  const auto suite = storage::openAppGroupSuite(phone, daymodel::build::kAppGroupID);
  if (!suite) return state.SkipWithError(suite.error().message.c_str());
  state.counters["snapshotKB"] =
      static_cast<double>(storage::readData(**suite, daymodel::kWidgetSharableDataKey).value_or("").size()) /
      1000.0;
  const std::string png = (data.folder.path() / "large.png").string();
  runChildEachIteration(
      state, {pelloryProgram(), "widget", "render", "--kind", "PelloryWidget", "--family", "systemLarge",
              "--scale", "3", "--out", png, "--data-dir", data.folder.path().string()});
}

void BM_ServerMemoryOverTaps(benchmark::State& state) {
  constexpr int kTaps = 1000;
  // After these taps: the peak and the resident memory now, in KiB.
  const std::map<int, std::string> marks = {{10, "After10"}, {100, "After100"}, {kTaps, "After1000"}};
  for (auto _ : state) {
    const PreparedData data(0);
    TappedSimulator simulator(data);
    if (!simulator.failure().empty()) return state.SkipWithError(simulator.failure().c_str());
    std::map<int, std::pair<long, long>> read;
    for (int tap = 1; tap <= kTaps; ++tap) {
      if (!simulator.tapUntilPictured() || !simulator.settle())
        return state.SkipWithError(simulator.failure().c_str());
      if (marks.contains(tap))
        read[tap] = {statusKiB(simulator.pid(), "VmHWM:"), statusKiB(simulator.pid(), "VmRSS:")};
    }
    for (const auto& [tap, name] : marks) {
      const auto [peak, resident] = read[tap];
      if (peak == 0 || resident == 0) return state.SkipWithError("the simulator's memory cannot be read");
      state.counters["peak" + name + "MiB"] = static_cast<double>(peak) / 1024.0;
      state.counters["resident" + name + "MiB"] = static_cast<double>(resident) / 1024.0;
    }
    state.counters["growthKiB"] = static_cast<double>(read[kTaps].first - read[100].first);
  }
}

BENCHMARK(BM_BareRender)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TapToPushedPicture)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ServerMemoryOverTaps)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace
}  // namespace pellory::bench

BENCHMARK_MAIN();
