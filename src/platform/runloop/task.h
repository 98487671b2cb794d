#pragma once

#include <coroutine>
#include <exception>
#include <functional>
#include <optional>
#include <utility>

namespace pellory::runloop {

template <class T>
class Task;

namespace detail {

template <class T>
struct TaskResult {
  std::optional<T> value;
  void return_value(T v) { value = std::move(v); }
  T take() { return std::move(*value); }
};

template <>
struct TaskResult<void> {
  void return_void() {}
  void take() {}
};

}  // namespace detail

// An asynchronous operation written as a C++20 coroutine. It starts when awaited (or spawned) and runs on
// the thread that resumes it; the awaitables of this folder (OneShot, sleepFor) resume on a TaskQueue, so a
// task started on the main queue stays on the main queue. Exceptions are not used: one escaping a task
// ends the process.
template <class T = void>
class [[nodiscard]] Task {
 public:
  struct promise_type : detail::TaskResult<T> {
    std::coroutine_handle<> continuation;

    Task get_return_object() { return Task(std::coroutine_handle<promise_type>::from_promise(*this)); }
    std::suspend_always initial_suspend() noexcept { return {}; }
    auto final_suspend() noexcept {
      struct ResumeAwaiter {
        bool await_ready() noexcept { return false; }
        std::coroutine_handle<> await_suspend(std::coroutine_handle<promise_type> self) noexcept {
          auto next = self.promise().continuation;
          return next ? next : std::noop_coroutine();
        }
        void await_resume() noexcept {}
      };
      return ResumeAwaiter{};
    }
    void unhandled_exception() noexcept { std::terminate(); }
  };

  Task(Task&& other) noexcept : handle_(std::exchange(other.handle_, {})) {}
  Task& operator=(Task&&) = delete;
  ~Task() {
    if (handle_) handle_.destroy();
  }

  bool await_ready() const noexcept { return false; }
  std::coroutine_handle<> await_suspend(std::coroutine_handle<> awaiting) noexcept {
    handle_.promise().continuation = awaiting;
    return handle_;
  }
  T await_resume() { return handle_.promise().take(); }

 private:
  explicit Task(std::coroutine_handle<promise_type> handle) : handle_(handle) {}
  std::coroutine_handle<promise_type> handle_;
};

namespace detail {

// A coroutine that starts at once and frees itself when it ends: the root of a spawned task.
struct Detached {
  struct promise_type {
    Detached get_return_object() { return {}; }
    std::suspend_never initial_suspend() noexcept { return {}; }
    std::suspend_never final_suspend() noexcept { return {}; }
    void return_void() {}
    void unhandled_exception() noexcept { std::terminate(); }
  };
};

inline Detached drive(Task<void> task, std::function<void()> done) {
  co_await std::move(task);
  if (done) done();
}

template <class T>
Detached drive(Task<T> task, std::function<void(T)> done) {
  T result = co_await std::move(task);
  if (done) done(std::move(result));
}

}  // namespace detail

// Starts a task now, on the calling thread, without waiting for it; `done` receives its result.
inline void spawn(Task<void> task, std::function<void()> done = {}) {
  detail::drive(std::move(task), std::move(done));
}

template <class T>
void spawn(Task<T> task, std::function<void(T)> done) {
  detail::drive<T>(std::move(task), std::move(done));
}

}  // namespace pellory::runloop
