#pragma once

#include "daymodel/widget_sharable.h"

namespace pellory::watchapp {

// Takes over each snapshot the phone sends; the watch data store is the one in the app. Called on the
// main thread.
class SnapshotSink {
 public:
  virtual ~SnapshotSink() = default;
  virtual void applyPayload(const daymodel::WidgetSharable& snapshot) = 0;
};

}  // namespace pellory::watchapp
