// Writes one of the benchmarks' generated snapshots to FILE, to try the commands on a heavy user's data:
// write_large_snapshot [--size 15KB|240KB|6MB|24MB] FILE. The default, 6MB, is the large snapshot (300 goals
// × 1,000 days of history, 2,000 tasks); the others are the scaling table's sizes of the same proportions.
#include <array>
#include <cstdio>
#include <iostream>
#include <string>

#include "large_snapshot.h"
#include "platform/storage/private_files.h"

namespace {

constexpr std::array<const char*, pellory::bench::kScalingShapes> kSizeNames = {"15KB", "240KB", "6MB",
                                                                                "24MB"};

int usage() {
  std::cerr << "usage: write_large_snapshot [--size 15KB|240KB|6MB|24MB] FILE\n";
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  int shape = 2;
  int next = 1;
  if (argc == 4 && std::string(argv[1]) == "--size") {
    shape = -1;
    for (int i = 0; i < pellory::bench::kScalingShapes; ++i) {
      if (argv[2] == std::string(kSizeNames[static_cast<std::size_t>(i)])) shape = i;
    }
    if (shape < 0) return usage();
    next = 3;
  }
  if (argc != next + 1 || std::string(argv[next]).starts_with('-')) return usage();
  if (const pellory::base::Status written = pellory::storage::replaceFileContent(
          argv[next], pellory::bench::largeSnapshotJson(pellory::bench::scalingShape(shape)));
      !written) {
    std::cerr << "write_large_snapshot: " << written.error().message << "\n";
    return 1;
  }
  return 0;
}
