// The request rules on a small request (the baseline) and on requests of 65 and 260 KiB in the shapes that
// cost the most: one item that is a long list of things without a day (every piece waits to be joined to the
// next), many requests with days and repetitions, and a run of "from" (each one a lead to a day). Counters:
// the request's size and the items proposed; time per request.
#include <benchmark/benchmark.h>

#include <string>

#include "phoneapp/request_rules.h"

namespace {

using namespace pellory::phoneapp;

constexpr std::chrono::year_month_day kToday{std::chrono::year(2027), std::chrono::month(3),
                                             std::chrono::day(3)};

std::string repeated(std::string_view unit, std::size_t size) {
  std::string text;
  text.reserve(size + unit.size());
  while (text.size() < size) text += unit;
  return text;
}

// The size the case asks for, in KiB: 260, and a quarter of that to show how the time grows.
std::size_t kilobytes(const benchmark::State& state) {
  return static_cast<std::size_t>(state.range(0)) * 1024;
}

void proposeFrom(benchmark::State& state, const std::string& request) {
  std::size_t items = 0;
  for (auto _ : state) {
    auto proposed = proposeItems(request, kToday);
    items = proposed.size();
    benchmark::DoNotOptimize(proposed);
  }
  state.counters["request_bytes"] = static_cast<double>(request.size());
  state.counters["items"] = static_cast<double>(items);
}

void BM_SmallRequest(benchmark::State& state) {
  proposeFrom(state, "call mum tomorrow and water the plants on friday and stretch every morning");
}
BENCHMARK(BM_SmallRequest)->Unit(benchmark::kMicrosecond);

void BM_LargeListWithoutDays(benchmark::State& state) {
  proposeFrom(state, "buy milk" + repeated(", eggs, bread and juice", kilobytes(state)));
}
BENCHMARK(BM_LargeListWithoutDays)->Arg(65)->Arg(260)->Unit(benchmark::kMillisecond);

void BM_LargeManyRequests(benchmark::State& state) {
  proposeFrom(state, repeated("call mum tomorrow and water the plants on the 8th, read 20 pages every day "
                              "except sunday then do push-ups every other day. ",
                              kilobytes(state)));
}
BENCHMARK(BM_LargeManyRequests)->Arg(65)->Arg(260)->Unit(benchmark::kMillisecond);

void BM_LargeRunOfLeads(benchmark::State& state) {
  proposeFrom(state, repeated("from ", kilobytes(state)) + "tomorrow buy milk");
}
BENCHMARK(BM_LargeRunOfLeads)->Arg(65)->Arg(260)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
