#pragma once

#include <httplib.h>

#include <chrono>
#include <cstddef>
#include <string>

namespace pellory::simulator {

// One request's connection as cpp-httplib reads and writes it, held to what a request may be: the bytes
// already read from the socket come first; in all at most `mostRead` bytes are handed out (the head
// included: a larger body, however it is framed, fails to read), what the request still sends must have
// come by `readBy`, and no read or write waits longer than `ioWait`. A read or write past a limit fails
// (-1), as one on a closed connection does. The socket is the caller's; it may be non-blocking.
// Used on one thread at a time.
class ConnectionStream final : public httplib::Stream {
 public:
  struct Limits {
    std::size_t mostRead = 0;
    std::chrono::steady_clock::time_point readBy;
    std::chrono::milliseconds ioWait{5000};
  };
  ConnectionStream(int fd, std::string buffered, Limits limits)
      : fd_(fd), buffered_(std::move(buffered)), limits_(limits) {}

  bool is_readable() const override;
  bool is_writable() const override;
  ssize_t read(char* ptr, size_t size) override;
  ssize_t write(const char* ptr, size_t size) override;
  void get_remote_ip_and_port(std::string& ip, int& port) const override;
  void get_local_ip_and_port(std::string& ip, int& port) const override;
  int socket() const override { return fd_; }

  // What was read from the socket but not handed out (the start of the next request), taken out.
  std::string takeBuffered();

 private:
  // Waits for the socket to be ready for `events` (POLLIN, POLLOUT), up to the wait; false when it is not.
  bool ready(short events, std::chrono::milliseconds wait) const;

  int fd_;
  std::string buffered_;
  std::size_t bufferedAt_ = 0;  // the first byte of buffered_ not yet handed out
  Limits limits_;
  std::size_t handedOut_ = 0;
};

}  // namespace pellory::simulator
