#pragma once

#include <string>

#include "daymodel/widget_sharable.h"

namespace pellory::watchapp {

// Takes over each snapshot the phone sends, and hears when one the watch asked for did not come (so that
// an older snapshot is never kept without a word); the watch data store is the one in the app. Called on
// the main thread.
class SnapshotSink {
 public:
  struct MissingSnapshot {
    std::string why;           // a sentence: "the phone's reply failed: notReachable (7007)"
    bool comesAsFile = false;  // the phone said it sends the snapshot as a file instead
    bool fileFailed = false;   // a snapshot file came and could not be taken or read
  };

  virtual ~SnapshotSink() = default;
  virtual void applyPayload(const daymodel::WidgetSharable& snapshot) = 0;
  virtual void snapshotDidNotCome(const MissingSnapshot& missing) = 0;
};

}  // namespace pellory::watchapp
