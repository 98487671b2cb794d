#pragma once

#include <string>

#include "daymodel/widget_sharable.h"

namespace pellory::watchapp {

// Takes over each snapshot the phone sends, hears when one the watch asked for did not come (so that an
// older snapshot is never kept without a word), and hears what the link says of the watch's own changes;
// the watch data store is the one in the app. Called on the main thread.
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
  // The application context the link kept from before, handed over once the link is activated: it may
  // be older than what the sink shows. By default it is taken as a pushed snapshot.
  virtual void applyStoredPayload(const daymodel::WidgetSharable& snapshot) { applyPayload(snapshot); }
  // The link is activated: what waits to be sent to the phone from before can go.
  virtual void linkDidActivate() {}
  // The phone has taken what the watch sent under this identity, for good.
  virtual void deliveryConfirmed(const std::string& /*identity*/) {}
};

}  // namespace pellory::watchapp
