#include "daymodel/latest_snapshot_read.h"

namespace pellory::daymodel {

WidgetSharable LatestSnapshotRead::keep(base::Result<WidgetSharable> read) {
  const std::lock_guard lock(mutex_);
  if (!read) {
    status_ = read.error();
    return WidgetSharable::empty();
  }
  status_ = base::Status::success();
  return std::move(read).value();
}

base::Status LatestSnapshotRead::status() const {
  const std::lock_guard lock(mutex_);
  return status_;
}

}  // namespace pellory::daymodel
