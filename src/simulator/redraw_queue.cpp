#include "simulator/redraw_queue.h"

#include <utility>

namespace pellory::simulator {

RedrawQueue::RedrawQueue(Redraw redraw) : redraw_(std::move(redraw)), thread_([this] { run(); }) {}

RedrawQueue::~RedrawQueue() {
  stop();
}

void RedrawQueue::askLocked(const std::optional<std::string>& drawn) {
  if (stopped_) return;
  // Gathered asks leave a surface out only when each of them does.
  drawn_ = !pending_ || drawn_ == drawn ? drawn : std::nullopt;
  pending_ = true;
  asked_.notify_one();
}

void RedrawQueue::ask(const std::optional<std::string>& drawn) {
  std::lock_guard lock(mutex_);
  askLocked(drawn);
}

void RedrawQueue::askAndWait() {
  std::unique_lock lock(mutex_);
  // The next redraw to start takes this ask, whether one runs now or not.
  const std::uint64_t awaited = started_ + 1;
  askLocked(std::nullopt);
  ended_.wait(lock, [&] { return stopped_ || finished_ >= awaited; });
}

void RedrawQueue::runBetweenRedraws(const std::function<void()>& work) {
  std::lock_guard drawing(drawing_);
  work();
}

void RedrawQueue::stop() {
  {
    std::lock_guard lock(mutex_);
    stopped_ = true;
    asked_.notify_one();
    ended_.notify_all();
  }
  if (thread_.joinable()) thread_.join();
}

void RedrawQueue::run() {
  std::unique_lock lock(mutex_);
  for (;;) {
    asked_.wait(lock, [&] { return pending_ || stopped_; });
    if (stopped_) return;
    const std::optional<std::string> drawn = std::exchange(drawn_, std::nullopt);
    pending_ = false;
    ++started_;
    lock.unlock();
    {
      std::lock_guard drawing(drawing_);
      redraw_(drawn);
    }
    lock.lock();
    ++finished_;
    ended_.notify_all();
  }
}

}  // namespace pellory::simulator
