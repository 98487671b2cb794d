#pragma once

#include <string>

#include "daymodel/widget_sharable.h"

namespace pellory::cli {

// The bytes of FILE, checked to read as a snapshot, and the snapshot they read as; CommandError
// naming the file, the JSON path and the reason otherwise.
struct SnapshotFile {
  std::string bytes;
  daymodel::WidgetSharable snapshot;
};
SnapshotFile loadSnapshotFile(const std::string& file);

}  // namespace pellory::cli
