#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <queue>
#include <vector>

#include "platform/runloop/clock.h"

namespace pellory::runloop {

// A serial queue of work with timers: the main queue of a process, or the queue of a link.
// post/postAfter are safe from any thread; work runs one piece at a time on the thread that runs the queue,
// in due order, and work due at the same moment in the order it was posted.
class TaskQueue {
 public:
  using Work = std::function<void()>;

  // `wake`, when given, is called after each post on the posting thread: it lets a thread that waits
  // on more than this queue (QueueThread's poll) know that work has come.
  explicit TaskQueue(Clock& clock, Work wake = {});
  ~TaskQueue();
  TaskQueue(const TaskQueue&) = delete;
  TaskQueue& operator=(const TaskQueue&) = delete;

  Clock& clock() const { return clock_; }

  void post(Work work);
  void postAfter(Duration delay, Work work);

  // Runs every piece of work due at the clock's current time, including work posted meanwhile that is
  // due at once. Returns how many ran.
  std::size_t runDue();

  // When the next piece of work is due, if any is waiting.
  std::optional<MonoTime> nextDue() const;

  // Runs until stop(); waits for the next due work in real time. Only for real-time clocks.
  void run();
  // Runs until `done()` holds (checked after each piece of work and each wake-up). Only for real-time
  // clocks; this is how callers wait for work arriving from other threads without polling.
  void runUntil(const std::function<bool()>& done);
  // Makes run() return after the work in progress; safe from any thread.
  void stop();

 private:
  struct Entry {
    MonoTime due;
    std::uint64_t order;
    Work work;
  };
  struct Later {
    bool operator()(const Entry& a, const Entry& b) const {
      return a.due != b.due ? a.due > b.due : a.order > b.order;
    }
  };

  std::optional<Entry> takeDue();
  void push(MonoTime due, Work work);

  Clock& clock_;
  const Work wakeRunner_;
  mutable std::mutex mutex_;
  std::condition_variable wake_;
  std::priority_queue<Entry, std::vector<Entry>, Later> entries_;
  std::uint64_t nextOrder_ = 0;
  bool stopped_ = false;
};

}  // namespace pellory::runloop
