#pragma once

#include <thread>

#include "platform/runloop/task_queue.h"

namespace pellory::runloop {

// A TaskQueue on the steady clock with a thread of its own that runs it, for the background queues of
// the platform stand-ins (the link's queue). The destructor stops the queue and joins the thread; work
// still waiting is dropped.
class QueueThread {
 public:
  QueueThread() : thread_([this] { queue_.run(); }) {}
  ~QueueThread() {
    queue_.stop();
    thread_.join();
  }
  QueueThread(const QueueThread&) = delete;
  QueueThread& operator=(const QueueThread&) = delete;

  TaskQueue& queue() { return queue_; }
  bool onThisThread() const { return std::this_thread::get_id() == thread_.get_id(); }

 private:
  SteadyClock clock_;
  TaskQueue queue_{clock_};
  std::thread thread_;
};

}  // namespace pellory::runloop
