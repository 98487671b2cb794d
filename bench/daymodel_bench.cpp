// Decoding and encoding the large snapshot (about 6 MB, as the phone writes it: day entries in hash order)
// with the day model's codec and with the nlohmann-json baseline, in the same run, and building a day list
// from it. The piecewise decode is the one every widget read uses; it is measured too on the document as
// this system writes it back (day entries sorted), which is what a suite holds after the first tap.
#include <benchmark/benchmark.h>

#include "daymodel/day_list.h"
#include "daymodel/day_names.h"
#include "daymodel/snapshot_json.h"
#include "large_snapshot.h"
#include "nlohmann_snapshot_codec.h"
#include "platform/calendar/fixed_wall_clock.h"

namespace pellory::bench {
namespace {

const std::string& largeJson() {
  static const std::string json = largeSnapshotJson();
  return json;
}

const daymodel::WidgetSharable& largeRecords() {
  static const daymodel::WidgetSharable snapshot = largeSnapshot();
  return snapshot;
}

// The large snapshot as this system writes it: day entries in key order.
const std::string& largeJsonAsWritten() {
  static const std::string json = daymodel::encodeWidgetSharable(largeRecords());
  return json;
}

template <class Decode>
void runDecode(benchmark::State& state, Decode decode, const std::string& json = largeJson()) {
  for (auto _ : state) {
    auto decoded = decode(json);
    if (!decoded.ok()) state.SkipWithError(decoded.error().message.c_str());
    benchmark::DoNotOptimize(decoded);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * json.size()));
}

template <class Encode>
void runEncode(benchmark::State& state, Encode encode) {
  const daymodel::WidgetSharable& snapshot = largeRecords();
  std::size_t bytes = 0;
  for (auto _ : state) {
    std::string json = encode(snapshot);
    bytes = json.size();
    benchmark::DoNotOptimize(json);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
}

void BM_DecodeSnapshot_RapidJsonSax(benchmark::State& state) {
  runDecode(state, [](std::string_view json) { return daymodel::decodeWidgetSharable(json); });
}
// Pulled from a source in pieces, as a stored snapshot is read: the text is never whole in memory.
base::Result<daymodel::WidgetSharable> decodePiecewise(std::string_view json) {
  base::ViewByteSource bytes(json);
  return daymodel::decodeWidgetSharable(bytes);
}
void BM_DecodeSnapshot_RapidJsonSaxPiecewise(benchmark::State& state) {
  runDecode(state, decodePiecewise);
}
void BM_DecodeSnapshot_RapidJsonSaxPiecewise_AsWritten(benchmark::State& state) {
  runDecode(state, decodePiecewise, largeJsonAsWritten());
}
void BM_DecodeSnapshot_NlohmannDom_AsWritten(benchmark::State& state) {
  runDecode(state, decodeWithNlohmann, largeJsonAsWritten());
}
// The buffer handed over is the reader's to change, so every round gets a fresh copy, untimed.
void BM_DecodeSnapshot_RapidJsonSaxInPlace(benchmark::State& state) {
  const std::string& json = largeJson();
  for (auto _ : state) {
    state.PauseTiming();
    std::string buffer = json;
    state.ResumeTiming();
    auto decoded = daymodel::decodeWidgetSharableInPlace(std::move(buffer));
    if (!decoded.ok()) state.SkipWithError(decoded.error().message.c_str());
    benchmark::DoNotOptimize(decoded);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * json.size()));
}
void BM_DecodeSnapshot_NlohmannDom(benchmark::State& state) {
  runDecode(state, decodeWithNlohmann);
}
void BM_EncodeSnapshot_RapidJsonWriter(benchmark::State& state) {
  runEncode(state, daymodel::encodeWidgetSharable);
}
void BM_EncodeSnapshot_NlohmannDump(benchmark::State& state) {
  runEncode(state, encodeWithNlohmann);
}

void BM_DayItems(benchmark::State& state) {
  const daymodel::WidgetSharable& snapshot = largeRecords();
  using namespace std::chrono;
  const calendar::Instant now{sys_days{2025y / March / 5} + 12h};
  const calendar::DeviceCalendar calendar({"Europe/Berlin", "de_DE", "gregorian"},
                                          std::make_shared<calendar::FixedWallClock>(now));
  for (auto _ : state) {
    daymodel::DayItems items = daymodel::dayItems(now, snapshot.tasks, snapshot.goals, calendar);
    benchmark::DoNotOptimize(items);
  }
}

void runTodayProgress(benchmark::State& state, const char* locale) {
  const daymodel::WidgetSharable& snapshot = largeRecords();
  using namespace std::chrono;
  const calendar::Instant now{sys_days{2025y / March / 5} + 12h};
  const calendar::DeviceCalendar calendar({"Europe/Berlin", locale, "gregorian"},
                                          std::make_shared<calendar::FixedWallClock>(now));
  for (auto _ : state) benchmark::DoNotOptimize(daymodel::todayProgress(snapshot, calendar));
}
void BM_TodayProgress(benchmark::State& state) {
  runTodayProgress(state, "de_DE");
}
// The history written in Latin digits, read under Arabic ones: every goal's day is found by its other
// spellings, after its own key is looked for in vain.
void BM_TodayProgress_LatinHistoryUnderArabicDigits(benchmark::State& state) {
  runTodayProgress(state, "ar_EG");
}

// The day a toggled key names, as the phone looks it up for each tick it applies: a key of this day, and
// one of a day beyond the year around it (named by none of the days looked at). The baseline is the making
// of one day's names, which every look-up needs at least once.
void runNearestDay(benchmark::State& state, const char* key) {
  using namespace std::chrono;
  const calendar::Instant now{sys_days{2025y / March / 5} + 12h};
  const calendar::DeviceCalendar calendar({"Europe/Berlin", "en_US", "gregorian"},
                                          std::make_shared<calendar::FixedWallClock>(now));
  for (auto _ : state) benchmark::DoNotOptimize(daymodel::nearestDayNamedBy(key, calendar, now, 400));
}
void BM_NearestDay_OneDaysNames(benchmark::State& state) {
  using namespace std::chrono;
  const calendar::Instant now{sys_days{2025y / March / 5} + 12h};
  const calendar::DeviceCalendar calendar({"Europe/Berlin", "en_US", "gregorian"},
                                          std::make_shared<calendar::FixedWallClock>(now));
  for (auto _ : state) benchmark::DoNotOptimize(daymodel::DayNames(calendar, now));
}
void BM_NearestDay_TodaysKey(benchmark::State& state) {
  runNearestDay(state, "2025-03-05");
}
void BM_NearestDay_AKeyFarAway(benchmark::State& state) {
  runNearestDay(state, "2019-07-20");
}
void BM_NearestDay_AKeyInArabicDigits(benchmark::State& state) {
  runNearestDay(state, "\u0662\u0660\u0662\u0665-\u0660\u0663-\u0661\u0660");
}
// A key of no usual shape is looked for day by day, as every key was before: the cost the look-up saves.
void BM_NearestDay_AKeyOfNoUsualShape_DayByDay(benchmark::State& state) {
  runNearestDay(state, "the 5th of March");
}
BENCHMARK(BM_NearestDay_OneDaysNames)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_NearestDay_TodaysKey)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_NearestDay_AKeyFarAway)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_NearestDay_AKeyInArabicDigits)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_NearestDay_AKeyOfNoUsualShape_DayByDay)->Unit(benchmark::kMicrosecond);

BENCHMARK(BM_DecodeSnapshot_RapidJsonSax)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeSnapshot_RapidJsonSaxInPlace)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeSnapshot_RapidJsonSaxPiecewise)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeSnapshot_NlohmannDom)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeSnapshot_RapidJsonSaxPiecewise_AsWritten)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeSnapshot_NlohmannDom_AsWritten)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EncodeSnapshot_RapidJsonWriter)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EncodeSnapshot_NlohmannDump)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DayItems)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TodayProgress)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TodayProgress_LatinHistoryUnderArabicDigits)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace pellory::bench

BENCHMARK_MAIN();
