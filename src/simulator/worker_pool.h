#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace pellory::simulator {

// A fixed number of threads that run the jobs handed to them, in order, with a bounded wait: a job that
// would wait behind `mostWaiting` others is refused rather than queued. Safe from any thread.
class WorkerPool {
 public:
  WorkerPool(std::size_t threads, std::size_t mostWaiting);
  ~WorkerPool();
  WorkerPool(const WorkerPool&) = delete;
  WorkerPool& operator=(const WorkerPool&) = delete;

  // Queues the job; false (and the job dropped) when the queue is full or the pool has stopped.
  bool tryRun(std::function<void()> job);
  // Drops the jobs not yet started and waits for the running ones; no job is taken afterwards.
  void stop();

 private:
  void work();

  const std::size_t mostWaiting_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<std::function<void()>> waiting_;
  bool stopped_ = false;
  std::vector<std::thread> threads_;
};

}  // namespace pellory::simulator
