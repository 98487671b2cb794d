#pragma once

#include <mutex>

#include "daymodel/widget_sharable.h"
#include "platform/base/result.h"

namespace pellory::daymodel {

// The outcome of a widget extension's latest read of the stored snapshot. Its provider shows the empty
// snapshot in place of one it cannot read, as the platform's providers do; this keeps the reason, so that
// the host that asked can tell a day with nothing stored from a snapshot that could not be read.
// Safe from any thread.
class LatestSnapshotRead {
 public:
  // The snapshot read, or the empty snapshot in place of a failed read; the outcome is kept either way.
  WidgetSharable keep(base::Result<WidgetSharable> read);
  // The outcome kept last; success before the first read.
  base::Status status() const;

 private:
  mutable std::mutex mutex_;
  base::Status status_;
};

}  // namespace pellory::daymodel
