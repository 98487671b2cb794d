#include "daymodel/latest_snapshot_read.h"

namespace pellory {

WidgetSharable LatestSnapshotRead::keep(Result<WidgetSharable> read) {
  const std::lock_guard lock(mutex_);
  if (!read) {
    status_ = read.error();
    return WidgetSharable::empty();
  }
  status_ = Status::success();
  return std::move(read).value();
}

Status LatestSnapshotRead::status() const {
  const std::lock_guard lock(mutex_);
  return status_;
}

}  // namespace pellory
