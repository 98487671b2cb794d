#include "simulator/page_connections.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>

#include "simulator/connection_stream.h"

namespace pellory::simulator {
namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// After an answer that ends its connection, what the client still sends is read and dropped for this long
// (and up to this much), so that the answer reaches it before the close resets the connection.
constexpr auto kLingering = 1s;
constexpr std::size_t kMostDrained = 256 * 1024;
// Connections taken from the kernel's queue in one round, so that the waiting ones are read between.
constexpr int kMostAcceptedAtOnce = 256;
constexpr auto kOutOfDescriptorsPause = 100ms;

std::string peerOf(int fd) {
  sockaddr_storage address{};
  socklen_t length = sizeof address;
  if (::getpeername(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) return {};
  char text[INET6_ADDRSTRLEN] = {};
  if (address.ss_family == AF_INET)
    ::inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in&>(address).sin_addr, text, sizeof text);
  if (address.ss_family == AF_INET6)
    ::inet_ntop(AF_INET6, &reinterpret_cast<const sockaddr_in6&>(address).sin6_addr, text, sizeof text);
  return text;
}

const char* reason(int status) {
  switch (status) {
    case 400:
      return "Bad Request";
    case 408:
      return "Request Timeout";
    case 431:
      return "Request Header Fields Too Large";
    default:
      return "Service Unavailable";
  }
}

}  // namespace

struct PageConnections::Connection {
  int fd = -1;
  std::string peer;
  std::string buffered;
  Clock::time_point deadline;
  // Answered and shut for writing: what still comes is dropped until the deadline.
  bool closing = false;
  std::size_t drained = 0;

  explicit Connection(int socket) : fd(socket), peer(peerOf(socket)) {}
  // Shuts the connection for writing: what it still sends is read and dropped until the deadline.
  void beginClosing();
  ~Connection() {
    if (fd >= 0) ::close(fd);
  }
};

base::Result<std::unique_ptr<PageConnections>> PageConnections::listen(int port, ConnectionLimits limits) {
  const std::string where = "127.0.0.1:" + std::to_string(port);
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) return base::Error{"cannot listen on " + where + ": " + std::strerror(errno)};
  // Only a port left in TIME_WAIT by an earlier run may be bound again; no second listener may share it
  // (no SO_REUSEPORT): the kernel would hand it every other connection, with its own token.
  const int yes = 1;
  ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<std::uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
      ::listen(fd, 128) != 0) {
    const int error = errno;
    ::close(fd);
    if (error == EADDRINUSE)
      return base::Error{"cannot listen on " + where + ": another program listens there"};
    return base::Error{"cannot listen on " + where + ": " + std::strerror(error)};
  }
  socklen_t length = sizeof address;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
  return std::unique_ptr<PageConnections>(new PageConnections(fd, ntohs(address.sin_port), limits));
}

PageConnections::PageConnections(int listening, int port, ConnectionLimits limits)
    : listening_(listening),
      port_(port),
      limits_(limits),
      wake_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)),
      holders_(limits.holderThreads, limits.queuedPerThreads),
      others_(limits.otherThreads, limits.queuedPerThreads) {}

PageConnections::~PageConnections() {
  stop();
  ::close(listening_);
  if (wake_ >= 0) ::close(wake_);
}

void PageConnections::serve(IsHolder isHolder, Serve serve) {
  isHolder_ = std::move(isHolder);
  serve_ = std::move(serve);
  gate_ = std::thread([this] { run(); });
}

void PageConnections::stop() {
  if (stopping_.exchange(true)) return;
  const std::uint64_t one = 1;
  (void)!::write(wake_, &one, sizeof one);
  if (gate_.joinable()) gate_.join();
  {
    // A request being served stops at its next read or write.
    std::lock_guard lock(mutex_);
    for (const int fd : serving_) ::shutdown(fd, SHUT_RDWR);
  }
  holders_.stop();
  others_.stop();
  std::lock_guard lock(mutex_);
  returned_.clear();
}

void PageConnections::run() {
  std::vector<pollfd> polled;
  while (!stopping_) {
    {
      std::vector<ConnectionPtr> returned;
      {
        std::lock_guard lock(mutex_);
        returned.swap(returned_);
      }
      for (ConnectionPtr& connection : returned) {
        // A next request that came with the previous one is served at once.
        const std::optional<std::size_t> head = requestHeadLength(connection->buffered);
        if (!connection->closing && head) {
          dispatch(connection, *head);
        } else {
          admit(std::move(connection));
        }
      }
    }
    const Clock::time_point now = Clock::now();
    for (auto connection = waiting_.begin(); connection != waiting_.end();) {
      if ((*connection)->deadline > now) {
        ++connection;
        continue;
      }
      // A head that did not come in time is answered; what comes after it is not waited for.
      if (!(*connection)->closing) {
        const std::string answer =
            "HTTP/1.1 408 Request Timeout\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
        (void)!::send((*connection)->fd, answer.data(), answer.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
      }
      connection = waiting_.erase(connection);
    }
    Clock::time_point next = now + 1h;
    const bool accepting = acceptAgainAt_ <= now;
    if (!accepting) next = acceptAgainAt_;
    polled.assign({pollfd{wake_, POLLIN, 0}, pollfd{listening_, short(accepting ? POLLIN : 0), 0}});
    for (const ConnectionPtr& connection : waiting_) {
      polled.push_back({connection->fd, POLLIN, 0});
      next = std::min(next, connection->deadline);
    }
    const auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(next - now) + 1ms;
    if (::poll(polled.data(), polled.size(), int(wait.count())) < 0 && errno != EINTR) break;
    if (polled[0].revents) {
      std::uint64_t count = 0;
      (void)!::read(wake_, &count, sizeof count);
    }
    // The waiting connections are read before new ones come in (which may close some of them).
    std::vector<ConnectionPtr> ready;
    for (std::size_t i = 2; i < polled.size(); ++i) {
      if (polled[i].revents) ready.push_back(waiting_[i - 2]);
    }
    for (const ConnectionPtr& connection : ready) readFrom(connection);
    if (polled[1].revents) accept();
  }
  waiting_.clear();
}

void PageConnections::accept() {
  for (int i = 0; i < kMostAcceptedAtOnce; ++i) {
    const int fd = ::accept4(listening_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (fd < 0 && (errno == EMFILE || errno == ENFILE)) {
      // Out of descriptors: the kernel keeps the connection queued, and is not asked again for a moment
      // (its readiness would otherwise spin this thread).
      acceptAgainAt_ = Clock::now() + kOutOfDescriptorsPause;
      return;
    }
    if (fd < 0) return;
    auto connection = std::make_shared<Connection>(fd);
    connection->deadline = Clock::now() + limits_.headTime;
    admit(std::move(connection));
  }
}

void PageConnections::admit(ConnectionPtr connection) {
  // Too many waiting, of this peer or in all: the one that has waited longest makes room.
  const auto oldest = [&](auto&& counts) {
    auto found = waiting_.end();
    for (auto candidate = waiting_.begin(); candidate != waiting_.end(); ++candidate) {
      if (counts(**candidate) && (found == waiting_.end() || (*candidate)->deadline < (*found)->deadline))
        found = candidate;
    }
    return found;
  };
  const auto samePeer = [&](const Connection& other) { return other.peer == connection->peer; };
  if (std::size_t(std::count_if(waiting_.begin(), waiting_.end(), [&](const ConnectionPtr& other) {
        return samePeer(*other);
      })) >= limits_.waitingPerPeer) {
    waiting_.erase(oldest(samePeer));
  }
  if (waiting_.size() >= limits_.mostWaiting) waiting_.erase(oldest([](const Connection&) { return true; }));
  waiting_.push_back(std::move(connection));
}

void PageConnections::readFrom(const ConnectionPtr& connection) {
  const auto found = std::find(waiting_.begin(), waiting_.end(), connection);
  if (found == waiting_.end()) return;  // closed to make room meanwhile
  std::array<char, 16 * 1024> buffer;
  if (connection->closing) {
    const ssize_t got = ::recv(connection->fd, buffer.data(), buffer.size(), MSG_DONTWAIT);
    if (got > 0) connection->drained += std::size_t(got);
    if (got == 0 || (got < 0 && errno != EAGAIN && errno != EINTR) || connection->drained > kMostDrained)
      waiting_.erase(found);
    return;
  }
  const std::size_t room =
      limits_.largestHead + 1 - std::min(connection->buffered.size(), limits_.largestHead);
  const ssize_t got = ::recv(connection->fd, buffer.data(), std::min(room, buffer.size()), MSG_DONTWAIT);
  if (got < 0 && (errno == EAGAIN || errno == EINTR)) return;
  if (got <= 0) {
    waiting_.erase(found);
    return;
  }
  connection->buffered.append(buffer.data(), std::size_t(got));
  if (const std::optional<std::size_t> head = requestHeadLength(connection->buffered);
      head && *head <= limits_.largestHead) {
    waiting_.erase(found);
    dispatch(connection, *head);
  } else if (connection->buffered.size() > limits_.largestHead) {
    answerAndClose(connection, 431,
                   "a request's head is at most " + std::to_string(limits_.largestHead / 1024) + " KiB");
  }
}

void PageConnections::dispatch(const ConnectionPtr& connection, std::size_t headLength) {
  const std::optional<RequestHead> head =
      readRequestHead(std::string_view(connection->buffered).substr(0, headLength));
  if (!head) return answerAndClose(connection, 400, "not an HTTP/1.1 request");
  const bool holder = isHolder_(*head);
  const bool last = head->announcesBody() || head->asksToClose();
  if (!holder) {
    std::lock_guard lock(mutex_);
    std::size_t& count = othersOfPeer_[connection->peer];
    if (count >= limits_.otherRequestsPerPeer)
      return answerAndClose(connection, 503, "too many requests at once");
    ++count;
  }
  WorkerPool& pool = holder ? holders_ : others_;
  if (!pool.tryRun(
          [this, connection, headLength, holder, last] { serveOn(connection, headLength, holder, last); })) {
    if (!holder) {
      std::lock_guard lock(mutex_);
      if (--othersOfPeer_[connection->peer] == 0) othersOfPeer_.erase(connection->peer);
    }
    answerAndClose(connection, 503, "too many requests at once");
  }
}

void PageConnections::serveOn(const ConnectionPtr& connection, std::size_t headLength, bool holder,
                              bool last) {
  bool keep = false;
  bool served = false;
  {
    std::lock_guard lock(mutex_);
    if (!stopping_) {
      serving_.insert(connection->fd);
      served = true;
    }
  }
  if (served) {
    ConnectionStream stream(connection->fd, std::move(connection->buffered),
                            {.mostRead = headLength + limits_.largestBody,
                             .readBy = Clock::now() + limits_.bodyTime,
                             .ioWait = limits_.ioWait});
    keep = serve_(stream, last) && !last;
    connection->buffered = stream.takeBuffered();
  }
  {
    std::lock_guard lock(mutex_);
    serving_.erase(connection->fd);
    if (!holder && --othersOfPeer_[connection->peer] == 0) othersOfPeer_.erase(connection->peer);
  }
  handBack(connection, keep);
}

void PageConnections::answerAndClose(const ConnectionPtr& connection, int status,
                                     const std::string& message) {
  const std::string body = "{\"error\":\"" + message + "\"}";
  const std::string answer =
      "HTTP/1.1 " + std::to_string(status) + " " + reason(status) +
      "\r\nContent-Type: application/json\r\nContent-Length: " + std::to_string(body.size()) +
      "\r\nConnection: close\r\n\r\n" + body;
  (void)!::send(connection->fd, answer.data(), answer.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
  closeGracefully(connection);
}

void PageConnections::Connection::beginClosing() {
  ::shutdown(fd, SHUT_WR);
  closing = true;
  buffered.clear();
  deadline = Clock::now() + kLingering;
}

void PageConnections::closeGracefully(const ConnectionPtr& connection) {
  connection->beginClosing();
  if (std::find(waiting_.begin(), waiting_.end(), connection) == waiting_.end()) admit(connection);
}

void PageConnections::handBack(ConnectionPtr connection, bool keep) {
  if (keep) {
    connection->deadline = Clock::now() + limits_.headTime;
  } else {
    connection->beginClosing();
  }
  {
    std::lock_guard lock(mutex_);
    if (stopping_) return;
    returned_.push_back(std::move(connection));
  }
  const std::uint64_t one = 1;
  (void)!::write(wake_, &one, sizeof one);
}

}  // namespace pellory::simulator
