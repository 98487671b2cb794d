// Writes the benchmarks' large generated snapshot (300 goals × 1,000 days of history, 2,000 tasks, about
// 6 MB) to FILE, to try the commands on a heavy user's data: write_large_snapshot FILE.
#include <cstdio>
#include <iostream>
#include <string>

#include "large_snapshot.h"
#include "platform/storage/private_files.h"

int main(int argc, char** argv) {
  if (argc != 2 || std::string(argv[1]).starts_with('-')) {
    std::cerr << "usage: write_large_snapshot FILE\n";
    return 2;
  }
  if (const pellory::base::Status written =
          pellory::storage::replaceFileContent(argv[1], pellory::bench::largeSnapshotJson());
      !written) {
    std::cerr << "write_large_snapshot: " << written.error().message << "\n";
    return 1;
  }
  return 0;
}
