// What a script or the simulator's page hands the watch app, line by line: any text runs or is refused
// with a reason, never crashes, and every line the app emits for it is one JSON object. The lines reach
// every screen (the day pages, the creation screen and its text panel) in virtual time.
#include <cstdint>
#include <string_view>

#include "watch_rig.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace pellory;
  if (size > 8192) return 0;
  watchapp::testing::TestWatchApp watch(
      watchapp::testing::snapshotOf("T1 T2+ T3@2025-03-06 G1{2025-03-04} G2"));
  watchapp::WatchEventHost host = fuzzing::watchEventHost(watch);
  std::string_view lines(reinterpret_cast<const char*>(data), size);
  for (int count = 0; !lines.empty() && count < 64; ++count) {
    const std::size_t end = lines.find('\n');
    const std::string_view line = lines.substr(0, end);
    lines.remove_prefix(end == std::string_view::npos ? lines.size() : end + 1);
    const base::Result<bool> outcome = watchapp::runWatchEventLine(line, host);
    watch.clock.settle();
    if (outcome && !*outcome) break;
  }
  return 0;
}
