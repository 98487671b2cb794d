// The watch app and the phone stand-in as the user starts them: each verb a cold process, run as
// `pellory watch|phone …` (the front door, which replaces itself with the device's program) and as the
// device's own program (`pellory-watch`, `pellory-phone`). The watch app launches with no phone in reach
// and quits (`watch run --virtual-time` on a one-line script); the phone lists its records (`phone list`).
// Time includes starting the process and waiting for it; the counter peakMiB is the median of the runs'
// peak resident memory (wait4's ru_maxrss, which spans the exec: the front door's own start counts). The
// floor of every process is the idle front door (`pellory --help`). The platform's figures: none is
// known for a watch app's memory (only its complication extension's, 15 MB, and a phone widget
// extension's, 30 MB, which bind other programs), and the phone stand-in is no device's program; the
// figures here are to be read against the baseline. With PELLORY_BASELINE_PROGRAM set to the `pellory`
// of an earlier build, the same commands run on it too (the *Baseline rows).

#include <benchmark/benchmark.h>

#include <fstream>

#include "child_process.h"
#include "platform/base/test_folder.h"

namespace pellory::bench {
namespace {

// A data folder for the devices, and a watch script that only quits.
struct Devices {
  base::TestFolder folder;
  std::string script = (folder.path() / "quit.txt").string();
  Devices() { std::ofstream(script) << "quit\n"; }
  static Devices& shared() {
    static Devices devices;
    return devices;
  }
};

// The verb's words after the program: the watch's launch and quit (0) or the phone's list (1).
std::vector<std::string> verb(int which) {
  const Devices& devices = Devices::shared();
  const std::string dataDir = devices.folder.path().string();
  if (which == 0)
    return {"watch", "run",   "--virtual-time",      "--script", devices.script, "--data-dir",
            dataDir, "--now", "2025-03-05T09:30:00Z"};
  return {"phone", "list", "--data-dir", dataDir, "--now", "2025-03-05T09:30:00Z"};
}

std::vector<std::string> withProgram(const std::string& program, std::vector<std::string> words) {
  words.insert(words.begin(), program);
  return words;
}

void BM_IdleFrontDoor(benchmark::State& state) {
  runChildEachIteration(state, {pelloryProgram(), "--help"});
}

void BM_ThroughTheFrontDoor(benchmark::State& state) {
  runChildEachIteration(state, withProgram(pelloryProgram(), verb(static_cast<int>(state.range(0)))));
}

void BM_OwnProgram(benchmark::State& state) {
  const int which = static_cast<int>(state.range(0));
  runChildEachIteration(
      state, withProgram(extensionProgram(which == 0 ? "pellory-watch" : "pellory-phone"), verb(which)));
}

void BM_IdleFrontDoorBaseline(benchmark::State& state) {
  if (baselineProgram().empty()) return state.SkipWithError("PELLORY_BASELINE_PROGRAM is not set");
  runChildEachIteration(state, {baselineProgram(), "--help"});
}

void BM_ThroughTheFrontDoorBaseline(benchmark::State& state) {
  if (baselineProgram().empty()) return state.SkipWithError("PELLORY_BASELINE_PROGRAM is not set");
  runChildEachIteration(state, withProgram(baselineProgram(), verb(static_cast<int>(state.range(0)))));
}

void watchAndPhone(benchmark::internal::Benchmark* benchmark) {
  benchmark->ArgName("phone")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(5);
}

BENCHMARK(BM_IdleFrontDoor)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_ThroughTheFrontDoor)->Apply(watchAndPhone);
BENCHMARK(BM_OwnProgram)->Apply(watchAndPhone);
BENCHMARK(BM_IdleFrontDoorBaseline)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_ThroughTheFrontDoorBaseline)->Apply(watchAndPhone);

}  // namespace
}  // namespace pellory::bench

BENCHMARK_MAIN();
