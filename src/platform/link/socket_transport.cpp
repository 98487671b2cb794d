#include "platform/link/socket_transport.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cassert>
#include <cerrno>
#include <cstring>
#include <future>

#include "platform/link/frame_reader.h"

namespace pellory::link {
namespace {

std::string systemError(const std::string& what) {
  return what + ": " + std::strerror(errno);
}

bool sameUser(const ucred& peer) {
  return peer.uid == geteuid();
}

std::optional<sockaddr_un> socketAddress(const std::filesystem::path& path) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string text = path.string();
  if (text.size() >= sizeof(address.sun_path)) return std::nullopt;
  std::memcpy(address.sun_path, text.c_str(), text.size() + 1);
  return address;
}

}  // namespace

base::Status prepareLinkFolder(const std::filesystem::path& folder) {
  std::error_code error;
  std::filesystem::create_directories(folder.parent_path(), error);
  if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
    return base::Error{systemError("cannot make " + folder.string())};
  struct stat info {};
  if (::lstat(folder.c_str(), &info) != 0)
    return base::Error{systemError("cannot inspect " + folder.string())};
  if (!S_ISDIR(info.st_mode))
    return base::Error{folder.string() + " is not a folder (a link or a file is refused)"};
  if (info.st_uid != geteuid()) return base::Error{folder.string() + " belongs to another user"};
  if ((info.st_mode & 077) != 0 && ::chmod(folder.c_str(), 0700) != 0) {
    return base::Error{systemError("cannot make " + folder.string() + " private")};
  }
  return {};
}

// One connection: its socket, what has arrived of its stream, and what waits to be written to it.
struct SocketTransport::Connection {
  Connection(ConnectionID i, int f) : id(i), fd(f) {}
  const ConnectionID id;
  const int fd;                     // closed when the last holder lets go
  FrameReader reader{kFrameLimit};  // the link queue's thread's
  std::mutex mutex;                 // guards the members below; held only around non-blocking writes
  std::string outgoing;             // bytes the socket has not taken yet
  Clock::time_point lastProgress;   // when the socket last took bytes, or the queue was last empty
  bool ended = false;               // cut off: takes nothing more
  ~Connection() { ::close(fd); }

  // Writes what the socket takes now without waiting; false (and ended) when the socket is broken.
  // The mutex is held.
  bool writeWaiting(Clock::time_point now) {
    const std::size_t before = outgoing.size();
    while (!outgoing.empty()) {
      const ssize_t written = ::send(fd, outgoing.data(), outgoing.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
      if (written < 0 && errno == EINTR) continue;
      if (written < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
      if (written <= 0) {
        ended = true;
        return false;
      }
      outgoing.erase(0, static_cast<std::size_t>(written));
    }
    if (outgoing.size() < before) lastProgress = now;
    return true;
  }
};

SocketTransport::SocketTransport(Role role, SocketOptions options, runloop::QueueThread& loop)
    : role_(role), options_(std::move(options)), socketPath_(options_.folder / "socket"), loop_(loop) {
  if (!options_.acceptPeer) options_.acceptPeer = sameUser;
}

SocketTransport::~SocketTransport() {
  stop();
}

base::Status SocketTransport::start(std::weak_ptr<TransportSink> sink) {
  assert(loop_.onThisThread() && "the transport starts on the link queue");
  if (auto prepared = prepareLinkFolder(options_.folder); !prepared) return prepared;
  const auto address = socketAddress(socketPath_);
  if (!address) return base::Error{"the socket path " + socketPath_.string() + " is too long"};
  sink_ = std::move(sink);
  if (role_ == Role::phone) {
    listenFd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listenFd_ < 0) return base::Error{systemError("socket")};
    // A socket file left by a phone that ended without cleaning up is replaced; the folder is ours alone.
    ::unlink(socketPath_.c_str());
    if (::bind(listenFd_, reinterpret_cast<const sockaddr*>(&*address), sizeof(*address)) != 0 ||
        ::listen(listenFd_, 64) != 0) {
      return base::Error{systemError("cannot listen on " + socketPath_.string())};
    }
  }
  // The watch's first attempt is made here, so that once activation has been reported the session
  // already knows whether the phone was there.
  if (role_ == Role::watch) {
    tryConnect();
    nextAttempt_ = Clock::now() + options_.retryInterval;
  }
  loop_.watch(*this);
  watched_ = true;
  return {};
}

void SocketTransport::stop() {
  if (stopping_.exchange(true)) return;
  if (loop_.onThisThread()) return end();
  std::promise<void> ended;
  loop_.queue().post([&] {
    end();
    ended.set_value();
  });
  ended.get_future().wait();
}

void SocketTransport::end() {
  if (watched_) loop_.unwatch(*this);
  watched_ = false;
  polled_.clear();
  // What was sent before the end goes out as far as the sockets take it now.
  for (const auto& connection : snapshot()) {
    std::lock_guard lock(connection->mutex);
    connection->writeWaiting(Clock::now());
  }
  dropAll();
  if (listenFd_ >= 0) {
    ::close(listenFd_);
    ::unlink(socketPath_.c_str());
  }
  listenFd_ = -1;
}

std::shared_ptr<SocketTransport::Connection> SocketTransport::find(ConnectionID id) {
  std::lock_guard lock(connectionsMutex_);
  auto found = connections_.find(id);
  return found == connections_.end() ? nullptr : found->second;
}

std::vector<std::shared_ptr<SocketTransport::Connection>> SocketTransport::snapshot() {
  std::lock_guard lock(connectionsMutex_);
  std::vector<std::shared_ptr<Connection>> all;
  for (const auto& [id, connection] : connections_) all.push_back(connection);
  return all;
}

bool SocketTransport::send(ConnectionID id, const Dictionary& envelope) {
  const auto payload = encodeBinaryPlist(envelope);
  if (!payload || payload->size() > kFrameLimit) return false;
  const auto connection = find(id);
  if (!connection) return false;
  std::string frame = encodeFrame(*payload);
  const auto now = Clock::now();
  std::lock_guard lock(connection->mutex);
  if (connection->ended) return false;
  const bool wasIdle = connection->outgoing.empty();
  if (wasIdle) connection->lastProgress = now;
  // The queue limit counts what the socket would not take, so what it takes now is written first.
  auto overLimit = [&] { return connection->outgoing.size() + frame.size() > options_.sendQueueLimit; };
  if (overLimit()) connection->writeWaiting(now);
  if (overLimit()) {
    connection->ended = true;  // a peer this far behind has stopped reading
  } else {
    connection->outgoing += frame;
    // Behind frames that wait for the socket it waits too; the link queue's thread writes them in order.
    if (wasIdle) connection->writeWaiting(now);
  }
  // What is left, or a connection to end, is the link queue's thread's to see to.
  if (connection->ended || !connection->outgoing.empty()) loop_.wake();
  return !connection->ended;
}

void SocketTransport::adopt(int fd) {
  ucred peer{};
  socklen_t size = sizeof peer;
  if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0 || !options_.acceptPeer(peer)) {
    ::close(fd);
    return;
  }
  const ConnectionID id = nextConnection_++;
  {
    std::lock_guard lock(connectionsMutex_);
    connections_.emplace(id, std::make_shared<Connection>(id, fd));
  }
  if (auto sink = sink_.lock()) sink->transportConnected(id);
}

void SocketTransport::drop(ConnectionID id) {
  std::shared_ptr<Connection> connection;
  {
    std::lock_guard lock(connectionsMutex_);
    auto found = connections_.find(id);
    if (found == connections_.end()) return;
    connection = std::move(found->second);
    connections_.erase(found);
  }
  {
    std::lock_guard lock(connection->mutex);
    connection->ended = true;
  }
  ::shutdown(connection->fd, SHUT_RDWR);
  if (auto sink = sink_.lock()) sink->transportDisconnected(id);
}

void SocketTransport::dropAll() {
  for (const auto& connection : snapshot()) drop(connection->id);
}

void SocketTransport::acceptConnection() {
  const int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
  if (fd >= 0) adopt(fd);
}

void SocketTransport::tryConnect() {
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  const auto address = socketAddress(socketPath_);
  if (fd < 0) return;
  if (::connect(fd, reinterpret_cast<const sockaddr*>(&*address), sizeof(*address)) != 0) {
    ::close(fd);
    return;
  }
  adopt(fd);
}

// Writes what waits and says whether the connection has to end: it was cut off, its socket broke, or its
// peer has read nothing for the stall limit while frames wait. The write comes before the judgement, since
// a long wait may have been this thread's (a long piece of link work) rather than the peer's.
bool SocketTransport::flushBeforeWait(Connection& connection, Clock::time_point now,
                                      std::optional<Clock::time_point>& wakeBy) {
  std::lock_guard lock(connection.mutex);
  if (connection.ended || connection.outgoing.empty()) return connection.ended;
  if (!connection.writeWaiting(now)) return true;
  if (connection.outgoing.empty()) return false;
  const auto deadline = connection.lastProgress + options_.stallLimit;
  if (deadline <= now) return true;
  wakeBy = wakeBy ? std::min(*wakeBy, deadline) : deadline;
  return false;
}

std::optional<runloop::MonoTime> SocketTransport::prepare(std::vector<pollfd>& fds) {
  const auto now = Clock::now();
  std::optional<Clock::time_point> wakeBy;
  if (role_ == Role::watch && snapshot().empty()) {
    if (nextAttempt_ <= now) {
      tryConnect();
      nextAttempt_ = now + options_.retryInterval;
    }
    wakeBy = nextAttempt_;
  }
  polled_ = snapshot();
  std::erase_if(polled_, [&](const std::shared_ptr<Connection>& connection) {
    if (!flushBeforeWait(*connection, now, wakeBy)) return false;
    drop(connection->id);
    return true;
  });
  if (role_ == Role::phone) fds.push_back({listenFd_, POLLIN, 0});
  for (const auto& connection : polled_) {
    std::lock_guard lock(connection->mutex);
    fds.push_back(
        {connection->fd, static_cast<short>(POLLIN | (connection->outgoing.empty() ? 0 : POLLOUT)), 0});
  }
  return wakeBy;
}

void SocketTransport::dispatch(std::span<const pollfd> ready) {
  if (role_ == Role::phone) {
    if (ready.front().revents & POLLIN) acceptConnection();
    ready = ready.subspan(1);
  }
  for (std::size_t i = 0; i < polled_.size(); ++i) {
    // What became writable is written by the next prepare(), after the work this may bring.
    if (ready[i].revents & (POLLIN | POLLHUP | POLLERR)) readConnection(*polled_[i]);
  }
}

void SocketTransport::readConnection(Connection& connection) {
  char buffer[65536];
  const ssize_t got = ::recv(connection.fd, buffer, sizeof buffer, MSG_DONTWAIT);
  if (got < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)) return;
  if (got <= 0 || !connection.reader.feed(std::string_view(buffer, static_cast<std::size_t>(got)))) {
    return drop(connection.id);
  }
  while (auto frame = connection.reader.next()) {
    auto envelope = decodeBinaryPlist(*frame);
    if (!envelope) return drop(connection.id);  // a peer that sends garbage is cut off
    if (auto sink = sink_.lock()) sink->transportReceived(connection.id, std::move(*envelope));
  }
}

base::Result<std::unique_ptr<SocketLink>> SocketLink::open(Role role, const std::filesystem::path& dataDir,
                                                           SocketOptions options) {
  if (options.folder.empty()) options.folder = dataDir / "link";
  if (auto prepared = prepareLinkFolder(options.folder); !prepared) return prepared.error();
  auto store = LinkStore::open(options.folder / (role == Role::phone ? "phone.sqlite" : "watch.sqlite"));
  if (!store) return store.error();
  std::unique_ptr<SocketLink> link(new SocketLink());
  link->thread_ = std::make_unique<runloop::QueueThread>();
  link->session_ = std::make_unique<Session>(
      role, link->thread_->queue(),
      std::make_unique<SocketTransport>(role, std::move(options), *link->thread_), std::move(*store));
  return link;
}

// The session's connections end first, and the link thread runs what that brings while the session
// still exists: the error handler of a message that waited for its answer may queue it as a transfer.
// Then the session goes, so nothing is posted any more; work still waiting on the link thread holds the
// session's state only weakly and is dropped when the thread ends.
SocketLink::~SocketLink() {
  session_->disconnect();
  if (!thread_->onThisThread()) {
    std::promise<void> ran;
    thread_->queue().post([&] { ran.set_value(); });
    ran.get_future().wait();
  }
  session_.reset();
  thread_.reset();
}

}  // namespace pellory::link
