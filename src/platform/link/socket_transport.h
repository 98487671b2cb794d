#pragma once

#include <sys/socket.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <vector>

#include "platform/link/frame_reader.h"
#include "platform/link/session.h"
#include "platform/link/transport.h"
#include "platform/runloop/queue_thread.h"

namespace pellory::link {

// Frames carry an envelope around a payload; the envelope adds little, so this bounds the largest frame.
inline constexpr std::size_t kFrameLimit = kApplicationContextLimit + 4096;

struct SocketOptions {
  // Holds the socket; made (or narrowed) to 0700 and refused when it belongs to someone else or is a link.
  std::filesystem::path folder;
  // Decides whether the process at the other end may talk to us; by default only the same user may.
  std::function<bool(const ucred&)> acceptPeer;
  // How long the watch waits between attempts to reach a phone that is not there.
  std::chrono::milliseconds retryInterval{200};
  // What one connection may hold of frames its peer has not read yet, and how long it may go without the
  // peer reading anything while some are waiting; past either the connection is ended.
  std::size_t sendQueueLimit = 4 * kFrameLimit;
  std::chrono::milliseconds stallLimit{5000};
};

// Makes `folder` a directory only the user can open; fails when it is not ours or is a symbolic link.
base::Status prepareLinkFolder(const std::filesystem::path& folder);

// The link between processes: a Unix domain socket in the options' folder. The phone listens and serves
// every watch connection at once; the watch connects and tries again while the phone is away. Frames are
// length-prefixed binary property lists; a frame over kFrameLimit, a frame that does not decode, or a peer
// of another user ends the connection without harm to this process. The transport has no thread of its
// own: its sockets are watched by the link queue's thread, so what arrives is handed to the session on
// the thread that runs it. Sockets never block: send() writes what the socket takes at once, from
// whichever thread calls it, and leaves the rest to the link queue's thread, within the connection's
// queue limit; a peer that stops reading is cut off (see SocketOptions).
class SocketTransport final : public Transport, runloop::PollSource {
 public:
  // `loop` runs the session's link queue; it outlives the transport. start() is called on it.
  SocketTransport(Role role, SocketOptions options, runloop::QueueThread& loop);
  ~SocketTransport() override;

  base::Status start(std::weak_ptr<TransportSink> sink) override;
  bool send(ConnectionID connection, const Dictionary& envelope) override;
  // From any thread; from another one it waits for the link queue's work in progress.
  void stop() override;

 private:
  struct Connection;
  using Clock = std::chrono::steady_clock;

  std::optional<runloop::MonoTime> prepare(std::vector<pollfd>& fds) override;
  void dispatch(std::span<const pollfd> ready) override;
  void end();
  bool flushBeforeWait(Connection& connection, Clock::time_point now,
                       std::optional<Clock::time_point>& wakeBy);
  void acceptConnection();
  void tryConnect();
  void readConnection(Connection& connection);
  void adopt(int fd);
  void drop(ConnectionID id);
  void dropAll();
  std::shared_ptr<Connection> find(ConnectionID id);
  std::vector<std::shared_ptr<Connection>> snapshot();

  Role role_;
  SocketOptions options_;
  std::filesystem::path socketPath_;
  runloop::QueueThread& loop_;
  std::weak_ptr<TransportSink> sink_;
  int listenFd_ = -1;
  std::mutex connectionsMutex_;  // guards connections_ only; never held across a system call
  std::map<ConnectionID, std::shared_ptr<Connection>> connections_;
  // The link queue's thread's:
  ConnectionID nextConnection_ = 1;
  std::vector<std::shared_ptr<Connection>> polled_;  // the connections the last prepare() asked about
  Clock::time_point nextAttempt_{};                  // the watch's next try to reach the phone
  bool watched_ = false;
  std::atomic<bool> stopping_{false};
};

// Everything one process needs for its end of the link under a data folder: the folder <dataDir>/link
// with the socket and both sides' durable stores (phone.sqlite, watch.sqlite), a link thread, and the
// session on it.
class SocketLink {
 public:
  static base::Result<std::unique_ptr<SocketLink>> open(Role role, const std::filesystem::path& dataDir,
                                                        SocketOptions options = {});
  ~SocketLink();

  Session& session() { return *session_; }
  runloop::TaskQueue& linkQueue() { return thread_->queue(); }

 private:
  SocketLink() = default;
  std::unique_ptr<runloop::QueueThread> thread_;
  std::unique_ptr<Session> session_;
};

}  // namespace pellory::link
