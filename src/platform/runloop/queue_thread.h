#pragma once

#include <poll.h>

#include <atomic>
#include <optional>
#include <span>
#include <thread>
#include <vector>

#include "platform/runloop/task_queue.h"

namespace pellory::runloop {

// Descriptors a QueueThread waits on besides its queue, and what it does when they are ready. Both calls
// come on the queue's thread, between pieces of work; prepare() adds and removes no source.
class PollSource {
 public:
  virtual ~PollSource() = default;
  // Does what is due before the wait and appends the descriptors to wait on; returns the latest moment to
  // be asked again (nullopt: only once a descriptor is ready or work is posted).
  virtual std::optional<MonoTime> prepare(std::vector<pollfd>& fds) = 0;
  // What poll() reported for the descriptors prepare() appended, in the same order.
  virtual void dispatch(std::span<const pollfd> ready) = 0;
};

// A TaskQueue on the steady clock with a thread of its own that runs it, for the background queues of
// the platform stand-ins (the link's queue). Between pieces of work the thread waits in one poll() for
// new work, its next timer and its sources' descriptors, so that what a socket brings is handled on the
// queue's thread without a hand-over to another one. The destructor stops the queue and joins the
// thread; work still waiting is dropped.
class QueueThread {
 public:
  QueueThread();
  ~QueueThread();
  QueueThread(const QueueThread&) = delete;
  QueueThread& operator=(const QueueThread&) = delete;

  TaskQueue& queue() { return queue_; }
  bool onThisThread() const { return std::this_thread::get_id() == runner_.load(); }

  // Adds or removes a source; on this thread only. A source is removed before it goes, and none is left
  // when the QueueThread goes.
  void watch(PollSource& source);
  void unwatch(PollSource& source);
  // Makes the thread prepare its sources again (one of them wants to wait on something else). Safe from
  // any thread; on this thread it does nothing, since the thread prepares them before it waits.
  void wake();

 private:
  void run();

  const int wakeFd_;
  SteadyClock clock_;
  TaskQueue queue_{clock_, [this] { wake(); }};
  std::vector<PollSource*> sources_;  // this thread's
  std::uint64_t sourcesChanged_ = 0;  // this thread's; counts watch and unwatch calls
  std::atomic<std::thread::id> runner_;
  std::atomic<bool> stopping_{false};
  std::thread thread_;
};

}  // namespace pellory::runloop
