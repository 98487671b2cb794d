#include "platform/runloop/clock.h"

#include <algorithm>

#include "platform/runloop/task_queue.h"

namespace pellory::runloop {

MonoTime ManualClock::now() const {
  std::lock_guard lock(mutex_);
  return now_;
}

void ManualClock::attach(TaskQueue& queue) {
  std::lock_guard lock(mutex_);
  queues_.push_back(&queue);
}

void ManualClock::detach(TaskQueue& queue) {
  std::lock_guard lock(mutex_);
  std::erase(queues_, &queue);
}

std::vector<TaskQueue*> ManualClock::queues() const {
  std::lock_guard lock(mutex_);
  return queues_;
}

void ManualClock::runEverythingDueNow() {
  // Work may post more work due at once, on its own queue or another; run until all are quiet.
  bool ran = true;
  while (ran) {
    ran = false;
    for (TaskQueue* queue : queues()) ran = queue->runDue() > 0 || ran;
  }
}

void ManualClock::advance(Duration d) {
  const MonoTime target = now() + d;
  while (true) {
    runEverythingDueNow();
    std::optional<MonoTime> next;
    for (TaskQueue* queue : queues()) {
      if (auto due = queue->nextDue(); due && (!next || *due < *next)) next = due;
    }
    std::lock_guard lock(mutex_);
    if (next && *next <= target) {
      now_ = std::max(now_, *next);
    } else if (now_ == target) {
      return;
    } else {
      now_ = target;
    }
  }
}

}  // namespace pellory::runloop
