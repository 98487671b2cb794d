#include "platform/runloop/queue_thread.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <cassert>
#include <cerrno>
#include <cstdint>
#include <ctime>

namespace pellory::runloop {
namespace {

std::optional<MonoTime> earliest(std::optional<MonoTime> a, std::optional<MonoTime> b) {
  if (!a || !b) return a ? a : b;
  return std::min(*a, *b);
}

// How long poll() may wait for `wakeBy` (forever when there is none).
std::optional<timespec> waitFor(std::optional<MonoTime> wakeBy) {
  if (!wakeBy) return std::nullopt;
  const auto left = std::max(Duration::zero(), *wakeBy - std::chrono::steady_clock::now());
  const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(left);
  return timespec{static_cast<std::time_t>(seconds.count()),
                  static_cast<long>(std::chrono::nanoseconds(left - seconds).count())};
}

}  // namespace

QueueThread::QueueThread() : wakeFd_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {
  assert(wakeFd_ >= 0 && "a process without descriptors left cannot run a link");
  thread_ = std::thread([this] { run(); });
}

QueueThread::~QueueThread() {
  stopping_ = true;
  wake();
  thread_.join();
  assert(sources_.empty() && "a source outlived the thread that watched it");
  ::close(wakeFd_);
}

void QueueThread::watch(PollSource& source) {
  assert(onThisThread() && "sources are added on the queue's thread");
  sources_.push_back(&source);
  ++sourcesChanged_;
}

void QueueThread::unwatch(PollSource& source) {
  assert(onThisThread() && "sources are removed on the queue's thread");
  std::erase(sources_, &source);
  ++sourcesChanged_;
}

void QueueThread::wake() {
  if (onThisThread()) return;
  const std::uint64_t one = 1;
  [[maybe_unused]] auto ignored = ::write(wakeFd_, &one, sizeof one);
}

void QueueThread::run() {
  runner_ = std::this_thread::get_id();
  struct Prepared {
    PollSource* source;
    std::size_t first, count;
  };
  std::vector<pollfd> fds;
  std::vector<Prepared> prepared;
  while (!stopping_) {
    queue_.runDue();
    fds.assign(1, pollfd{wakeFd_, POLLIN, 0});
    prepared.clear();
    std::optional<MonoTime> wakeBy;
    for (PollSource* source : sources_) {
      const std::size_t first = fds.size();
      wakeBy = earliest(wakeBy, source->prepare(fds));
      prepared.push_back({source, first, fds.size() - first});
    }
    // Asked after the sources were prepared, since preparing may have posted work.
    wakeBy = earliest(wakeBy, queue_.nextDue());
    const std::optional<timespec> timeout = waitFor(wakeBy);
    if (::ppoll(fds.data(), fds.size(), timeout ? &*timeout : nullptr, nullptr) < 0) continue;
    if (fds[0].revents & POLLIN) {
      std::uint64_t count = 0;
      [[maybe_unused]] auto ignored = ::read(wakeFd_, &count, sizeof count);
    }
    const std::uint64_t changes = sourcesChanged_;
    for (const Prepared& each : prepared) {
      // A source added or removed meanwhile: what is left is prepared again before it is looked at.
      if (sourcesChanged_ != changes) break;
      each.source->dispatch(std::span<const pollfd>(fds).subspan(each.first, each.count));
    }
  }
}

}  // namespace pellory::runloop
