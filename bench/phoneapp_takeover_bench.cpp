// The phone taking over a snapshot that widget taps marked needUpdateCoredata, as `phone serve` does when
// it starts and whenever the stored value changes: 37 goals with 1,000 days of history each in the
// records, and a marked snapshot that holds 720 more done days of each, 26,640 changed days in all. The
// floor is a commit with nothing marked on the same records (read the stored value, build the records'
// snapshot, encode and store it). Counter "lines": the log lines the take-over gives.
#include <benchmark/benchmark.h>

#include <chrono>

#include "phoneapp/snapshot_import.h"
#include "phoneapp/testing/phone_test_rig.h"

namespace pellory::phoneapp {
namespace {

constexpr int kGoals = 37;
constexpr int kHistoryDays = 1000;
constexpr int kTakenOverDays = 720;

std::string dayKeyBefore(const calendar::DeviceCalendar& calendar, int days) {
  return calendar.dayKey(calendar.addingDays(calendar.now(), -days));
}

// The records, and the stored snapshot: marked with the changed days, or the records' own.
struct MarkedPhone {
  testing::PhoneTestRig rig;

  explicit MarkedPhone(bool marked) {
    daymodel::WidgetSharable history;
    for (int g = 0; g < kGoals; ++g) {
      daymodel::WidgetSharable::Goal goal{
          "Goal " + std::to_string(g), "Color-3", {}, "G" + std::to_string(g), std::nullopt};
      for (int d = kTakenOverDays; d < kTakenOverDays + kHistoryDays; ++d)
        goal.doneDays.set(dayKeyBefore(rig.calendar, d), true);
      history.goals.push_back(std::move(goal));
    }
    for (int t = 0; t < 100; ++t)
      history.tasks.push_back({"Task " + std::to_string(t), "Color-1",
                               rig.calendar.dayKey(rig.calendar.now()), false, "T" + std::to_string(t)});
    if (!rig.data->commit([&](PhoneRecords& records) { return importSnapshot(records, history); }))
      std::abort();
    if (!marked) return;
    const base::Status tapped = rig.tap([&](daymodel::WidgetSharable& snapshot) {
      for (auto& goal : snapshot.goals) {
        for (int d = 0; d < kTakenOverDays; ++d) goal.doneDays.set(dayKeyBefore(rig.calendar, d), true);
      }
    });
    if (!tapped) std::abort();
  }
};

void commitOnce(benchmark::State& state, bool marked) {
  std::size_t lines = 0;
  for (auto _ : state) {
    MarkedPhone phone(marked);
    const auto start = std::chrono::steady_clock::now();
    base::Result<Publication> published = phone.rig.data->commit();
    const auto end = std::chrono::steady_clock::now();
    if (!published) return state.SkipWithError(published.error().message.c_str());
    lines = published->takenOver.size();
    state.SetIterationTime(std::chrono::duration<double>(end - start).count());
  }
  state.counters["lines"] = static_cast<double>(lines);
}

void BM_CommitWithNothingMarked(benchmark::State& state) {
  commitOnce(state, false);
}
BENCHMARK(BM_CommitWithNothingMarked)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

void BM_TakeOverOfChangedDays(benchmark::State& state) {
  commitOnce(state, true);
}
BENCHMARK(BM_TakeOverOfChangedDays)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace pellory::phoneapp

BENCHMARK_MAIN();
