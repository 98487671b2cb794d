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

bool writeAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return true;
}

}  // namespace

Status prepareLinkFolder(const std::filesystem::path& folder) {
  std::error_code error;
  std::filesystem::create_directories(folder.parent_path(), error);
  if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
    return Error{systemError("cannot make " + folder.string())};
  struct stat info {};
  if (::lstat(folder.c_str(), &info) != 0) return Error{systemError("cannot inspect " + folder.string())};
  if (!S_ISDIR(info.st_mode))
    return Error{folder.string() + " is not a folder (a link or a file is refused)"};
  if (info.st_uid != geteuid()) return Error{folder.string() + " belongs to another user"};
  if ((info.st_mode & 077) != 0 && ::chmod(folder.c_str(), 0700) != 0) {
    return Error{systemError("cannot make " + folder.string() + " private")};
  }
  return {};
}

SocketTransport::SocketTransport(Role role, SocketOptions options)
    : role_(role), options_(std::move(options)), socketPath_(options_.folder / "socket") {
  if (!options_.acceptPeer) options_.acceptPeer = sameUser;
}

SocketTransport::~SocketTransport() {
  stop();
}

Status SocketTransport::start(std::weak_ptr<TransportSink> sink) {
  if (auto prepared = prepareLinkFolder(options_.folder); !prepared) return prepared;
  const auto address = socketAddress(socketPath_);
  if (!address) return Error{"the socket path " + socketPath_.string() + " is too long"};
  sink_ = std::move(sink);
  wakeFd_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (wakeFd_ < 0) return Error{systemError("eventfd")};
  if (role_ == Role::phone) {
    listenFd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listenFd_ < 0) return Error{systemError("socket")};
    // A socket file left by a phone that ended without cleaning up is replaced; the folder is ours alone.
    ::unlink(socketPath_.c_str());
    if (::bind(listenFd_, reinterpret_cast<const sockaddr*>(&*address), sizeof(*address)) != 0 ||
        ::listen(listenFd_, 4) != 0) {
      return Error{systemError("cannot listen on " + socketPath_.string())};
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
  if (wakeFd_ >= 0) {
    const std::uint64_t one = 1;
    [[maybe_unused]] auto ignored = ::write(wakeFd_, &one, sizeof one);
  }
  // A writer blocked on a full socket is released by the shutdown.
  if (const int fd = connectionFd_; fd >= 0) ::shutdown(fd, SHUT_RDWR);
  if (thread_.joinable()) thread_.join();
  dropConnection();
  if (listenFd_ >= 0) {
    ::close(listenFd_);
    ::unlink(socketPath_.c_str());
  }
  if (wakeFd_ >= 0) ::close(wakeFd_);
  listenFd_ = wakeFd_ = -1;
}

bool SocketTransport::send(const Dictionary& envelope) {
  const std::string payload = encodeBinaryPlist(envelope);
  if (payload.size() > kFrameLimit) return false;
  std::lock_guard lock(writeMutex_);
  return connectionFd_ >= 0 && writeAll(connectionFd_, encodeFrame(payload));
}

void SocketTransport::adopt(int fd) {
  ucred peer{};
  socklen_t size = sizeof peer;
  if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0 || !options_.acceptPeer(peer)) {
    ::close(fd);
    return;
  }
  dropConnection();  // a newer watch replaces the older one
  {
    std::lock_guard lock(writeMutex_);
    connectionFd_ = fd;
  }
  if (auto sink = sink_.lock()) sink->transportConnected();
}

void SocketTransport::dropConnection() {
  int fd;
  {
    std::lock_guard lock(writeMutex_);
    fd = connectionFd_.exchange(-1);
  }
  if (fd < 0) return;
  ::close(fd);
  if (auto sink = sink_.lock()) sink->transportDisconnected();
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

void SocketTransport::waitForWake(int timeoutMs) {
  pollfd wake{wakeFd_, POLLIN, 0};
  ::poll(&wake, 1, timeoutMs);
}

void SocketTransport::run() {
  FrameReader reader(kFrameLimit);
  int readingFd = -1;
  while (!stopping_) {
    if (role_ == Role::watch && connectionFd_ < 0) {
      tryConnect();
      if (connectionFd_ < 0) {
        waitForWake(static_cast<int>(options_.retryInterval.count()));
        continue;
      }
    }
    if (readingFd != connectionFd_) {
      reader = FrameReader(kFrameLimit);  // a new connection starts a new stream
      readingFd = connectionFd_;
    }
    pollfd fds[3] = {{wakeFd_, POLLIN, 0}, {listenFd_, POLLIN, 0}, {connectionFd_.load(), POLLIN, 0}};
    if (::poll(fds, 3, -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    if (stopping_) break;
    if (fds[1].revents & POLLIN) acceptConnection();
    if (fds[2].revents & (POLLIN | POLLHUP | POLLERR) && connectionFd_ == fds[2].fd) readConnection(reader);
  }
}

void SocketTransport::readConnection(FrameReader& reader) {
  char buffer[65536];
  const ssize_t got = ::recv(connectionFd_, buffer, sizeof buffer, 0);
  if (got < 0 && errno == EINTR) return;
  if (got <= 0 || !reader.feed(std::string_view(buffer, static_cast<std::size_t>(got)))) {
    return dropConnection();
  }
  while (auto frame = reader.next()) {
    auto envelope = decodeBinaryPlist(*frame);
    if (!envelope) return dropConnection();  // a peer that sends garbage is cut off
    if (auto sink = sink_.lock()) sink->transportReceived(std::move(*envelope));
  }
}

Result<std::unique_ptr<SocketLink>> SocketLink::open(Role role, const std::filesystem::path& dataDir,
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
