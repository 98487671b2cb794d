#include "simulator/connection_stream.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace pellory::simulator {
namespace {

using Clock = std::chrono::steady_clock;

void addressText(const sockaddr_storage& address, std::string& ip, int& port) {
  char text[INET6_ADDRSTRLEN] = {};
  if (address.ss_family == AF_INET) {
    const auto& v4 = reinterpret_cast<const sockaddr_in&>(address);
    ::inet_ntop(AF_INET, &v4.sin_addr, text, sizeof text);
    port = ntohs(v4.sin_port);
  } else if (address.ss_family == AF_INET6) {
    const auto& v6 = reinterpret_cast<const sockaddr_in6&>(address);
    ::inet_ntop(AF_INET6, &v6.sin6_addr, text, sizeof text);
    port = ntohs(v6.sin6_port);
  }
  ip = text;
}

}  // namespace

bool ConnectionStream::ready(short events, std::chrono::milliseconds wait) const {
  pollfd polled{fd_, events, 0};
  for (;;) {
    const int found = ::poll(&polled, 1, int(std::max<std::int64_t>(wait.count(), 0)));
    if (found < 0 && errno == EINTR) continue;
    return found > 0 && (polled.revents & events) != 0;
  }
}

bool ConnectionStream::is_readable() const {
  return bufferedAt_ < buffered_.size() || ready(POLLIN, limits_.ioWait);
}

bool ConnectionStream::is_writable() const {
  pollfd polled{fd_, POLLOUT, 0};
  return ::poll(&polled, 1, int(limits_.ioWait.count())) > 0 && (polled.revents & POLLOUT) &&
         !(polled.revents & (POLLERR | POLLHUP));
}

ssize_t ConnectionStream::read(char* ptr, size_t size) {
  if (handedOut_ >= limits_.mostRead) return -1;
  size = std::min(size, limits_.mostRead - handedOut_);
  if (bufferedAt_ < buffered_.size()) {
    const std::size_t taken = std::min(size, buffered_.size() - bufferedAt_);
    std::memcpy(ptr, buffered_.data() + bufferedAt_, taken);
    bufferedAt_ += taken;
    handedOut_ += taken;
    return ssize_t(taken);
  }
  for (;;) {
    const ssize_t got = ::recv(fd_, ptr, size, MSG_DONTWAIT);
    if (got >= 0) {
      handedOut_ += std::size_t(got);
      return got;
    }
    if (errno == EINTR) continue;
    if (errno != EAGAIN && errno != EWOULDBLOCK) return -1;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(limits_.readBy - Clock::now());
    if (left.count() <= 0 || !ready(POLLIN, std::min(left, limits_.ioWait))) return -1;
  }
}

ssize_t ConnectionStream::write(const char* ptr, size_t size) {
  for (;;) {
    const ssize_t put = ::send(fd_, ptr, size, MSG_DONTWAIT | MSG_NOSIGNAL);
    if (put >= 0) return put;
    if (errno == EINTR) continue;
    if ((errno != EAGAIN && errno != EWOULDBLOCK) || !ready(POLLOUT, limits_.ioWait)) return -1;
  }
}

void ConnectionStream::get_remote_ip_and_port(std::string& ip, int& port) const {
  sockaddr_storage address{};
  socklen_t length = sizeof address;
  port = 0;
  if (::getpeername(fd_, reinterpret_cast<sockaddr*>(&address), &length) == 0) addressText(address, ip, port);
}

void ConnectionStream::get_local_ip_and_port(std::string& ip, int& port) const {
  sockaddr_storage address{};
  socklen_t length = sizeof address;
  port = 0;
  if (::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length) == 0) addressText(address, ip, port);
}

std::string ConnectionStream::takeBuffered() {
  std::string rest = buffered_.substr(bufferedAt_);
  buffered_.clear();
  bufferedAt_ = 0;
  return rest;
}

}  // namespace pellory::simulator
