// Write, read and read-modify-write latency of an app-group suite for snapshot-sized values, whole and
// piecewise, with the in-memory suite and a plain file replace (write, fsync, rename) as baselines in the
// same run.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <ostream>

#include "platform/base/test_folder.h"
#include "platform/storage/key_value_suite.h"
#include "platform/storage/memory_key_value_suite.h"
#include "platform/storage/private_files.h"

namespace pellory::bench {
namespace {

constexpr const char* kKey = "widgetSharableData";

enum class Backend { Sqlite, InMemory };

struct Bench {
  base::TestFolder folder;
  std::unique_ptr<storage::KeyValueSuite> suite;

  explicit Bench(Backend backend) {
    if (backend == Backend::InMemory) {
      suite = std::make_unique<storage::InMemoryKeyValueSuite>();
    } else {
      suite = std::move(
          storage::openAppGroupSuite(storage::Device(base::DeviceKind::Phone, folder.path()), "group.bench")
              .value());
    }
  }
};

void writeValue(benchmark::State& state, Backend backend) {
  Bench bench(backend);
  const storage::StoredValue value =
      storage::StoredValue::data(std::string(static_cast<std::size_t>(state.range(0)), 'x'));
  for (auto _ : state) {
    if (!bench.suite->write(kKey, value)) state.SkipWithError("write failed");
  }
  state.SetBytesProcessed(state.iterations() * state.range(0));
}

void readValue(benchmark::State& state, Backend backend) {
  Bench bench(backend);
  (void)bench.suite->write(
      kKey, storage::StoredValue::data(std::string(static_cast<std::size_t>(state.range(0)), 'x')));
  for (auto _ : state) benchmark::DoNotOptimize(storage::readData(*bench.suite, kKey));
  state.SetBytesProcessed(state.iterations() * state.range(0));
}

// What a widget tap does to the stored snapshot: read it, change a byte, write it back, atomically.
void updateValue(benchmark::State& state, Backend backend) {
  Bench bench(backend);
  (void)bench.suite->write(
      kKey, storage::StoredValue::data(std::string(static_cast<std::size_t>(state.range(0)), 'x')));
  for (auto _ : state) {
    base::Status updated = bench.suite->update(kKey, [](const std::optional<storage::StoredValue>& current) {
      storage::StoredValue next = *current;
      next.bytes[0] = next.bytes[0] == 'x' ? 'y' : 'x';
      return std::optional(std::move(next));
    });
    if (!updated) state.SkipWithError("update failed");
  }
  state.SetBytesProcessed(state.iterations() * state.range(0));
}

// The same read-modify-write piecewise, as a widget tap does it: the value is read from its pages in
// pieces and written into a row made at its final size, 64 KiB at a time.
void updateValuePiecewise(benchmark::State& state, Backend backend) {
  Bench bench(backend);
  (void)bench.suite->write(
      kKey, storage::StoredValue::data(std::string(static_cast<std::size_t>(state.range(0)), 'x')));
  using Suite = storage::KeyValueSuite;
  for (auto _ : state) {
    base::Status updated =
        bench.suite->updatePiecewise(kKey, [](std::optional<Suite::ValueBeingRead> current) {
          auto next = std::make_shared<std::string>(current->bytes.size(), '\0');
          current->bytes.read(*next);
          (*next)[0] = (*next)[0] == 'x' ? 'y' : 'x';
          return std::optional(Suite::PiecewiseValue{
              storage::StoredValue::Kind::Data, next->size(), [next](std::ostream& out) {
                constexpr std::size_t kPiece = 64 << 10;
                for (std::size_t at = 0; at < next->size(); at += kPiece) {
                  out.write(next->data() + at,
                            static_cast<std::streamsize>(std::min(kPiece, next->size() - at)));
                }
              }});
        });
    if (!updated) state.SkipWithError("update failed");
  }
  state.SetBytesProcessed(state.iterations() * state.range(0));
}

void BM_FileReplace(benchmark::State& state) {
  base::TestFolder folder;
  const std::string bytes(static_cast<std::size_t>(state.range(0)), 'x');
  for (auto _ : state) {
    if (!storage::replaceFileContent(folder.path() / "value", bytes)) state.SkipWithError("replace failed");
  }
  state.SetBytesProcessed(state.iterations() * state.range(0));
}

#define SIZES ->Arg(1 << 10)->Arg(64 << 10)->Arg(1 << 20)->Arg(6 << 20)->Unit(benchmark::kMicrosecond)
BENCHMARK_CAPTURE(writeValue, Sqlite, Backend::Sqlite) SIZES;
BENCHMARK_CAPTURE(writeValue, InMemory, Backend::InMemory) SIZES;
BENCHMARK(BM_FileReplace) SIZES;
BENCHMARK_CAPTURE(readValue, Sqlite, Backend::Sqlite) SIZES;
BENCHMARK_CAPTURE(readValue, InMemory, Backend::InMemory) SIZES;
BENCHMARK_CAPTURE(updateValue, Sqlite, Backend::Sqlite) SIZES;
BENCHMARK_CAPTURE(updateValue, InMemory, Backend::InMemory) SIZES;
BENCHMARK_CAPTURE(updateValuePiecewise, Sqlite, Backend::Sqlite) SIZES;

}  // namespace
}  // namespace pellory::bench

BENCHMARK_MAIN();
