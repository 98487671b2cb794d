#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <utility>

#include "platform/runloop/task_queue.h"

namespace pellory::runloop {

// Keeps a subscription alive; dropping it ends the subscription.
class Subscription {
 public:
  Subscription() = default;
  explicit Subscription(std::function<void()> cancel) : cancel_(std::move(cancel)) {}
  Subscription(Subscription&& other) noexcept : cancel_(std::exchange(other.cancel_, {})) {}
  Subscription& operator=(Subscription&& other) noexcept {
    reset();
    cancel_ = std::exchange(other.cancel_, {});
    return *this;
  }
  ~Subscription() { reset(); }
  void reset() {
    if (auto cancel = std::exchange(cancel_, {})) cancel();
  }

 private:
  std::function<void()> cancel_;
};

// A stream of events that never fails: send() calls every current subscriber in subscription order.
// Single-threaded (the main queue's thread).
template <class T>
class Subject {
 public:
  using Handler = std::function<void(const T&)>;

  Subject() : handlers_(std::make_shared<std::map<int, Handler>>()) {}

  void send(const T& event) {
    auto snapshot = *handlers_;  // a handler may unsubscribe while being called
    for (auto& [id, handler] : snapshot) handler(event);
  }

  Subscription subscribe(Handler handler) {
    const int id = nextID_++;
    (*handlers_)[id] = std::move(handler);
    std::weak_ptr<std::map<int, Handler>> weak = handlers_;
    return Subscription([weak, id] {
      if (auto handlers = weak.lock()) handlers->erase(id);
    });
  }

 private:
  std::shared_ptr<std::map<int, Handler>> handlers_;
  int nextID_ = 0;
};

// Calls `handler` with the latest event once `quiet` has passed on `queue` without another event.
// The timers run on `queue`; after the subscription ends no handler call happens.
template <class T>
Subscription debounce(Subject<T>& subject, TaskQueue& queue, Duration quiet,
                      std::function<void(const T&)> handler) {
  struct State {
    std::uint64_t generation = 0;
    std::function<void(const T&)> handler;
  };
  auto state = std::make_shared<State>();
  state->handler = std::move(handler);
  Subscription inner = subject.subscribe([&queue, quiet, weak = std::weak_ptr<State>(state)](const T& event) {
    auto locked = weak.lock();
    if (!locked) return;
    const auto generation = ++locked->generation;
    queue.postAfter(quiet, [weak, generation, event] {
      auto current = weak.lock();
      if (current && current->generation == generation) current->handler(event);
    });
  });
  // The subscription owns the state; the timers only see it weakly.
  auto holder = std::make_shared<Subscription>(std::move(inner));
  return Subscription([holder, state]() mutable {
    holder->reset();
    state.reset();
  });
}

}  // namespace pellory::runloop
