#pragma once

// Bounds of a test's waits on real processes, sockets and streams: each wait ends within its own bound, so
// that a fault fails its tests within seconds instead of holding them until the runner's time-out.

#include <poll.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

namespace pellory::base {

// The bound of one wait: what the wait needs in a plain build, times eight in a sanitised one, whose
// programs run that much slower (a demo run: 2 s plain, 16 s with the address sanitiser).
constexpr std::chrono::milliseconds testBound(std::chrono::milliseconds plain) {
#if defined(__SANITIZE_ADDRESS__)
  return plain * 8;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
  return plain * 8;
#else
  return plain;
#endif
#else
  return plain;
#endif
}

// The bound of one step: a line, an event or a reply that comes, a process that ends.
inline constexpr std::chrono::milliseconds kStepBound = testBound(std::chrono::seconds(5));
// The bound of a whole run of a command. The longest, the demo, draws every widget through a dozen
// processes: 3 s on an idle machine, over 10 s on one loaded with other tests.
inline constexpr std::chrono::milliseconds kRunBound = testBound(std::chrono::seconds(20));

// A bound as people read it in a failure's message: "5 s".
inline std::string describeBound(std::chrono::milliseconds bound) {
  const auto tenths = bound.count() / 100;
  return std::to_string(tenths / 10) + (tenths % 10 ? "." + std::to_string(tenths % 10) : "") + " s";
}

// Waits up to the bound for the child to end: its wait status (as waitpid gives it), or nothing when it
// was still running then. A child still running is killed and reaped, so that no test leaves it behind.
inline std::optional<int> waitForChild(pid_t child, std::chrono::milliseconds bound) {
  const auto deadline = std::chrono::steady_clock::now() + bound;
  const auto left = [&] {
    return std::max<std::int64_t>(
        0, std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now())
               .count());
  };
  int status = 0;
  // Through syscall: Debian 12's <sys/pidfd.h> declares pidfd_open without C linkage.
  if (const int ended = static_cast<int>(::syscall(SYS_pidfd_open, child, 0)); ended >= 0) {
    pollfd readable{ended, POLLIN, 0};
    while (::poll(&readable, 1, static_cast<int>(left())) < 0 && errno == EINTR) {
    }
    ::close(ended);
  } else {
    // Without process descriptors (a kernel before 5.3), the child is looked at every few milliseconds.
    while (::waitpid(child, &status, WNOHANG) == 0 && left() > 0)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    if (::kill(child, 0) != 0) return status;  // reaped above
  }
  if (::waitpid(child, &status, WNOHANG) == child) return status;
  ::kill(child, SIGKILL);
  ::waitpid(child, &status, 0);
  return std::nullopt;
}

// One read of what the descriptor gives, appended to `into`, waiting for it until the deadline.
enum class ReadOutcome { read, closed, late };
inline ReadOutcome readSome(int fd, std::chrono::steady_clock::time_point deadline, std::string& into) {
  for (;;) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return ReadOutcome::late;
    pollfd readable{fd, POLLIN, 0};
    const int ready = ::poll(&readable, 1, static_cast<int>(left.count()));
    if (ready < 0 && errno == EINTR) continue;
    if (ready == 0) return ReadOutcome::late;
    if (ready < 0) return ReadOutcome::closed;  // a descriptor that cannot be read gives nothing more
    char buffer[4096];
    const ssize_t count = ::read(fd, buffer, sizeof buffer);
    if (count < 0 && errno == EINTR) continue;
    if (count <= 0) return ReadOutcome::closed;
    into.append(buffer, static_cast<std::size_t>(count));
    return ReadOutcome::read;
  }
}

// Appends what the descriptor gives until its writer closes it; false when the deadline came first.
inline bool readUntilClosed(int fd, std::chrono::steady_clock::time_point deadline, std::string& into) {
  for (;;) {
    if (const ReadOutcome outcome = readSome(fd, deadline, into); outcome != ReadOutcome::read)
      return outcome == ReadOutcome::closed;
  }
}

// Appends what the descriptor gives until `into` holds the text; false when the writer closed it or the
// deadline came first.
inline bool readUntilItHolds(int fd, std::string_view text, std::chrono::steady_clock::time_point deadline,
                             std::string& into) {
  while (into.find(text) == std::string::npos) {
    if (readSome(fd, deadline, into) != ReadOutcome::read) return false;
  }
  return true;
}

}  // namespace pellory::base
