#include "platform/link/socket_transport.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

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
  FrameReader reader{kFrameLimit};  // the I/O thread's
  std::mutex mutex;                 // guards the members below; held only around non-blocking writes
  std::string outgoing;             // bytes the socket has not taken yet
  Clock::time_point lastProgress;
  bool ended = false;  // cut off: takes nothing more
  ~Connection() { ::close(fd); }
};

namespace {

// Writes what the socket takes now without waiting; false when the connection is broken.
bool writeSome(int fd, std::string& bytes) {
  while (!bytes.empty()) {
    const ssize_t written = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    if (written < 0 && errno == EINTR) continue;
    if (written < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return true;
    if (written <= 0) return false;
    bytes.erase(0, static_cast<std::size_t>(written));
  }
  return true;
}

}  // namespace

SocketTransport::SocketTransport(Role role, SocketOptions options)
    : role_(role), options_(std::move(options)), socketPath_(options_.folder / "socket") {
  if (!options_.acceptPeer) options_.acceptPeer = sameUser;
}

SocketTransport::~SocketTransport() {
  stop();
}

base::Status SocketTransport::start(std::weak_ptr<TransportSink> sink) {
  if (auto prepared = prepareLinkFolder(options_.folder); !prepared) return prepared;
  const auto address = socketAddress(socketPath_);
  if (!address) return base::Error{"the socket path " + socketPath_.string() + " is too long"};
  sink_ = std::move(sink);
  wakeFd_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (wakeFd_ < 0) return base::Error{systemError("eventfd")};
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
  if (role_ == Role::watch) tryConnect();
  thread_ = std::thread([this] { run(); });
  return {};
}

void SocketTransport::stop() {
  if (stopping_.exchange(true)) return;
  if (wakeFd_ >= 0) wake();
  if (thread_.joinable()) thread_.join();
  dropAll();
  if (listenFd_ >= 0) {
    ::close(listenFd_);
    ::unlink(socketPath_.c_str());
  }
  if (wakeFd_ >= 0) ::close(wakeFd_);
  listenFd_ = wakeFd_ = -1;
}

void SocketTransport::wake() {
  const std::uint64_t one = 1;
  [[maybe_unused]] auto ignored = ::write(wakeFd_, &one, sizeof one);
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
  const std::string payload = encodeBinaryPlist(envelope);
  if (payload.size() > kFrameLimit) return false;
  const auto connection = find(id);
  if (!connection) return false;
  std::string frame = encodeFrame(payload);
  bool leftForThread = false;
  {
    std::lock_guard lock(connection->mutex);
    if (connection->ended) return false;
    const bool wasIdle = connection->outgoing.empty();
    if (wasIdle) connection->lastProgress = Clock::now();
    if (connection->outgoing.size() + frame.size() > options_.sendQueueLimit) {
      connection->ended = true;  // a peer this far behind has stopped reading
    } else {
      connection->outgoing += frame;
      if (wasIdle && !writeSome(connection->fd, connection->outgoing)) connection->ended = true;
      leftForThread = !connection->outgoing.empty();
    }
    if (connection->ended) leftForThread = true;
  }
  if (leftForThread) wake();
  std::lock_guard lock(connection->mutex);
  return !connection->ended;
}

void SocketTransport::flush(Connection& connection) {
  std::lock_guard lock(connection.mutex);
  const std::size_t before = connection.outgoing.size();
  if (!writeSome(connection.fd, connection.outgoing)) connection.ended = true;
  if (connection.outgoing.size() < before) connection.lastProgress = Clock::now();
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

void SocketTransport::run() {
  std::vector<pollfd> fds;
  std::vector<std::shared_ptr<Connection>> polled;
  while (!stopping_) {
    polled = snapshot();
    if (role_ == Role::watch && polled.empty()) {
      tryConnect();
      polled = snapshot();
    }
    fds.assign({{wakeFd_, POLLIN, 0}, {listenFd_, POLLIN, 0}});
    int timeout =
        role_ == Role::watch && polled.empty() ? static_cast<int>(options_.retryInterval.count()) : -1;
    const auto now = Clock::now();
    std::vector<ConnectionID> cutOff;
    for (const auto& connection : polled) {
      short events = POLLIN;
      std::lock_guard lock(connection->mutex);
      if (connection->ended) cutOff.push_back(connection->id);
      if (!connection->outgoing.empty()) {
        events |= POLLOUT;
        const auto deadline = connection->lastProgress + options_.stallLimit;
        if (deadline <= now) cutOff.push_back(connection->id);
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - now).count();
        timeout = timeout < 0 ? static_cast<int>(left) : std::min(timeout, static_cast<int>(left));
      }
      fds.push_back({connection->fd, events, 0});
    }
    if (!cutOff.empty()) {
      for (ConnectionID id : cutOff) drop(id);
      continue;
    }
    if (::poll(fds.data(), fds.size(), timeout) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    if (stopping_) break;
    if (fds[0].revents & POLLIN) {
      std::uint64_t count = 0;
      [[maybe_unused]] auto ignored = ::read(wakeFd_, &count, sizeof count);
    }
    if (fds[1].revents & POLLIN) acceptConnection();
    for (std::size_t i = 0; i < polled.size(); ++i) {
      const short revents = fds[i + 2].revents;
      if (revents & POLLOUT) flush(*polled[i]);
      if (revents & (POLLIN | POLLHUP | POLLERR)) readConnection(*polled[i]);
    }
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
  link->session_ = std::make_unique<Session>(role, link->thread_->queue(),
                                             std::make_unique<SocketTransport>(role, std::move(options)),
                                             std::move(*store));
  return link;
}

// The session goes first and stops its transport, so nothing is posted any more; work still waiting on the
// link thread holds the session's state only weakly and is dropped when the thread ends.
SocketLink::~SocketLink() {
  session_.reset();
  thread_.reset();
}

}  // namespace pellory::link
