#pragma once

#include <atomic>
#include <coroutine>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

#include "platform/runloop/task_queue.h"

namespace pellory::runloop {

// A result that arrives once, from any thread, and is awaited by one coroutine that resumes on a given
// queue. The first tryResolve wins (an atomic test-and-set); later ones are ignored and return false, so
// racing sources (a reply, an error, a time-out) finish a request exactly once. Copies share one state.
template <class T>
class OneShot {
 public:
  explicit OneShot(TaskQueue& resumeOn) : state_(std::make_shared<State>(resumeOn)) {}

  bool tryResolve(T value) const {
    if (state_->taken.exchange(true)) return false;
    finish(std::move(value));
    return true;
  }

  // As tryResolve, but the value is made only once the guard is taken, so a source that comes too late
  // does nothing at all (no side effect of making the value).
  template <class Make>
  bool tryResolveWith(Make make) const {
    if (state_->taken.exchange(true)) return false;
    finish(make());
    return true;
  }

  bool resolved() const { return state_->taken.load(); }

  auto operator co_await() const {
    struct Awaiter {
      std::shared_ptr<State> state;
      bool await_ready() {
        std::lock_guard lock(state->mutex);
        return state->value.has_value();
      }
      bool await_suspend(std::coroutine_handle<> awaiting) {
        std::lock_guard lock(state->mutex);
        if (state->value) return false;
        state->waiter = awaiting;
        return true;
      }
      T await_resume() { return std::move(*state->value); }
    };
    return Awaiter{state_};
  }

 private:
  void finish(T value) const {
    std::coroutine_handle<> waiter;
    {
      std::lock_guard lock(state_->mutex);
      state_->value = std::move(value);
      waiter = std::exchange(state_->waiter, {});
    }
    if (waiter) state_->queue.post([waiter] { waiter.resume(); });
  }

  struct State {
    explicit State(TaskQueue& q) : queue(q) {}
    TaskQueue& queue;
    std::atomic<bool> taken{false};
    std::mutex mutex;
    std::optional<T> value;
    std::coroutine_handle<> waiter;
  };
  std::shared_ptr<State> state_;
};

// Suspends the awaiting coroutine for `delay` of the queue's monotonic clock and resumes it on that queue.
inline auto sleepFor(TaskQueue& queue, Duration delay) {
  struct Awaiter {
    TaskQueue& queue;
    Duration delay;
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> awaiting) {
      queue.postAfter(delay, [awaiting] { awaiting.resume(); });
    }
    void await_resume() const noexcept {}
  };
  return Awaiter{queue, delay};
}

}  // namespace pellory::runloop
