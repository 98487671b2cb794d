#pragma once

#include <chrono>
#include <mutex>
#include <vector>

namespace pellory::runloop {

using MonoTime = std::chrono::steady_clock::time_point;
using Duration = std::chrono::steady_clock::duration;

class TaskQueue;

// Monotonic time for timers: it never goes back and ignores changes of the wall clock.
// now() is safe from any thread.
class Clock {
 public:
  virtual ~Clock() = default;
  virtual MonoTime now() const = 0;

  // Whether queues on this clock may block waiting for their next timer (true for real time).
  virtual bool waitsInRealTime() const = 0;

  // Queues announce themselves so that a virtual clock can run them; a real clock ignores this.
  virtual void attach(TaskQueue&) {}
  virtual void detach(TaskQueue&) {}
};

// The process's steady clock.
class SteadyClock final : public Clock {
 public:
  MonoTime now() const override { return std::chrono::steady_clock::now(); }
  bool waitsInRealTime() const override { return true; }
};

// Virtual time for tests. Time moves only through advance(), which runs, in due order across every queue on
// this clock, each piece of work that becomes due (including work the run itself schedules within the
// interval). Call advance() from one thread only.
class ManualClock final : public Clock {
 public:
  MonoTime now() const override;
  bool waitsInRealTime() const override { return false; }
  void attach(TaskQueue& queue) override;
  void detach(TaskQueue& queue) override;

  // Runs what is due now, then steps time to each next due moment up to now + d. Work due at one moment
  // runs queue by queue, in the order the queues were made.
  void advance(Duration d);
  // Runs what is due now without moving time.
  void settle() { advance(Duration::zero()); }

 private:
  std::vector<TaskQueue*> queues() const;
  void runEverythingDueNow();

  mutable std::mutex mutex_;
  MonoTime now_{};
  std::vector<TaskQueue*> queues_;
};

}  // namespace pellory::runloop
