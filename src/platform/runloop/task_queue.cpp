#include "platform/runloop/task_queue.h"

#include <cassert>

namespace pellory::runloop {

TaskQueue::TaskQueue(Clock& clock, Work wake) : clock_(clock), wakeRunner_(std::move(wake)) {
  clock_.attach(*this);
}

TaskQueue::~TaskQueue() {
  clock_.detach(*this);
}

void TaskQueue::post(Work work) {
  push(clock_.now(), std::move(work));
}

void TaskQueue::postAfter(Duration delay, Work work) {
  push(clock_.now() + delay, std::move(work));
}

void TaskQueue::push(MonoTime due, Work work) {
  {
    std::lock_guard lock(mutex_);
    entries_.push(Entry{due, nextOrder_++, std::move(work)});
  }
  wake_.notify_all();
  if (wakeRunner_) wakeRunner_();
}

std::optional<TaskQueue::Entry> TaskQueue::takeDue() {
  std::lock_guard lock(mutex_);
  if (entries_.empty() || entries_.top().due > clock_.now()) return std::nullopt;
  // priority_queue::top is const; the entry is moved out just before it is popped.
  Entry entry = std::move(const_cast<Entry&>(entries_.top()));
  entries_.pop();
  return entry;
}

std::size_t TaskQueue::runDue() {
  std::size_t count = 0;
  while (auto entry = takeDue()) {
    entry->work();
    ++count;
  }
  return count;
}

std::optional<MonoTime> TaskQueue::nextDue() const {
  std::lock_guard lock(mutex_);
  if (entries_.empty()) return std::nullopt;
  return entries_.top().due;
}

void TaskQueue::run() {
  runUntil([] { return false; });
}

void TaskQueue::runUntil(const std::function<bool()>& done) {
  assert(clock_.waitsInRealTime() && "a queue on a manual clock is run by advancing the clock");
  while (true) {
    runDue();
    if (done()) return;
    std::unique_lock lock(mutex_);
    if (stopped_) {
      stopped_ = false;
      return;
    }
    if (entries_.empty()) {
      wake_.wait(lock);
    } else if (const auto due = entries_.top().due; due > clock_.now()) {
      // The deadline is on the steady clock, which is what the real-time clocks report. It is a copy:
      // a post while we wait may move the entries, and a reference into them would dangle.
      wake_.wait_until(lock, due);
    }
  }
}

void TaskQueue::stop() {
  {
    std::lock_guard lock(mutex_);
    stopped_ = true;
  }
  wake_.notify_all();
}

}  // namespace pellory::runloop
