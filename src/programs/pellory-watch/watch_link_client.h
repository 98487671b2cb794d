#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>

#include "daymodel/widget_sharable.h"
#include "platform/link/socket_transport.h"
#include "platform/runloop/task_queue.h"
#include "watchapp/watch_session.h"

namespace pellory::cli {

// The watch's end of the link for one command run: the watch's socket session under the data folder, a
// main queue on the steady clock run by the calling thread, and a WatchSession on them whose snapshots
// are kept here. open() returns once activation is done and the first attempt to reach the phone is known.
class WatchLinkClient : link::SessionDelegate, watchapp::SnapshotSink {
 public:
  // Throws CommandError when the link cannot be opened or activated.
  static std::unique_ptr<WatchLinkClient> open(const std::filesystem::path& dataDir);
  ~WatchLinkClient() override;

  watchapp::WatchSession& watch() { return *watch_; }
  link::Session& link() { return link_->session(); }
  runloop::TaskQueue& mainQueue() { return main_; }
  // The newest snapshot that came from the phone since activation (not the one the stored application
  // context held), why the latest one asked for did not come, and why the latest snapshot file that came
  // could not be taken (it may come before the reply that announces it).
  const std::optional<daymodel::WidgetSharable>& latestSnapshot() const { return latest_; }
  const std::optional<MissingSnapshot>& whyNoSnapshotCame() const { return missed_; }
  const std::optional<MissingSnapshot>& whySnapshotFileFailed() const { return fileFailed_; }

  // Runs the main queue until `done` holds or `limit` has passed; false on the limit.
  bool runUntil(const std::function<bool()>& done, runloop::Duration limit);
  // Runs the main queue until every message sent with a handler has finished; false on the limit.
  bool settle(runloop::Duration limit);

 private:
  WatchLinkClient() = default;
  void activationDidComplete(link::ActivationState state,
                             const std::optional<link::LinkError>& error) override;
  void reachabilityDidChange() override { watch_->reachabilityDidChange(); }
  void didReceiveApplicationContext(const link::Dictionary& d) override {
    watch_->didReceiveApplicationContext(d);
  }
  void didReceiveUserInfo(const link::Dictionary& d) override { watch_->didReceiveUserInfo(d); }
  void didReceiveMessage(const link::Dictionary& d) override { watch_->didReceiveMessage(d); }
  void didReceiveFile(const link::SessionFile& file) override { watch_->didReceiveFile(file); }
  void didRefuseFile(const link::Dictionary& metadata, const link::LinkError& error) override {
    watch_->didRefuseFile(metadata, error);
  }
  void applyPayload(const daymodel::WidgetSharable& snapshot) override { latest_ = snapshot; }
  void snapshotDidNotCome(const MissingSnapshot& missing) override {
    missed_ = missing;
    if (missing.fileFailed) fileFailed_ = missing;
  }

  runloop::SteadyClock clock_;
  runloop::TaskQueue main_{clock_};
  std::unique_ptr<link::SocketLink> link_;
  std::shared_ptr<watchapp::WatchSession> watch_;
  std::optional<daymodel::WidgetSharable> latest_;
  std::optional<MissingSnapshot> missed_;  // why the latest snapshot asked for did not come
  std::optional<MissingSnapshot> fileFailed_;
  std::optional<std::optional<link::LinkError>> activation_;  // set on the main queue once reported
};

}  // namespace pellory::cli
