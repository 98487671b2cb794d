#include "programs/pellory/snapshot_file.h"

#include "cli/cli_options.h"
#include "cli/command_line.h"
#include "daymodel/snapshot_json.h"

namespace pellory::cli {

SnapshotFile loadSnapshotFile(const std::string& file) {
  std::string bytes = readInputFile(file);
  base::Result<daymodel::WidgetSharable> snapshot = daymodel::decodeWidgetSharable(bytes);
  if (!snapshot) throw CommandError(file + ": " + snapshot.error().message);
  return {std::move(bytes), std::move(snapshot).value()};
}

}  // namespace pellory::cli
