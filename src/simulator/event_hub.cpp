#include "simulator/event_hub.h"

#include <algorithm>

namespace pellory::simulator {

std::optional<PageEvent> Subscription::next(std::chrono::milliseconds limit) {
  std::unique_lock lock(mutex_);
  changed_.wait_for(lock, limit, [&] { return ended_ || !pending_.empty(); });
  if (ended_ || pending_.empty()) return std::nullopt;
  PageEvent event = std::move(pending_.front());
  pending_.pop_front();
  return event;
}

bool Subscription::ended() const {
  std::lock_guard lock(mutex_);
  return ended_;
}

void Subscription::push(const PageEvent& event) {
  std::lock_guard lock(mutex_);
  if (ended_) return;
  if (pending_.size() >= capacity_) {
    // A page this far behind is not reading: its connection is closed rather than the queue grown.
    ended_ = true;
    pending_.clear();
  } else {
    pending_.push_back(event);
  }
  changed_.notify_all();
}

void Subscription::end() {
  std::lock_guard lock(mutex_);
  ended_ = true;
  changed_.notify_all();
}

EventHub::~EventHub() {
  closeAll();
}

std::shared_ptr<Subscription> EventHub::subscribe(bool holdsToken) {
  auto subscription = std::make_shared<Subscription>(capacity_, holdsToken);
  std::lock_guard lock(mutex_);
  if (closed_) {
    subscription->end();
    return subscription;
  }
  const std::size_t most = holdsToken ? mostPages_ : mostReaders_;
  if (most == 0) {
    subscription->end();
    return subscription;
  }
  const auto sameKind = [&](const auto& other) { return other->holdsToken_ == holdsToken; };
  if (std::size_t(std::count_if(subscriptions_.begin(), subscriptions_.end(), sameKind)) >= most) {
    const auto oldest = std::find_if(subscriptions_.begin(), subscriptions_.end(), sameKind);
    (*oldest)->end();
    subscriptions_.erase(oldest);
  }
  subscriptions_.push_back(subscription);
  return subscription;
}

void EventHub::unsubscribe(const std::shared_ptr<Subscription>& subscription) {
  subscription->end();
  std::lock_guard lock(mutex_);
  std::erase(subscriptions_, subscription);
}

void EventHub::publish(const PageEvent& event) {
  std::lock_guard lock(mutex_);
  for (const auto& subscription : subscriptions_) subscription->push(event);
  std::erase_if(subscriptions_, [](const auto& subscription) { return subscription->ended(); });
}

void EventHub::closeAll() {
  std::lock_guard lock(mutex_);
  closed_ = true;
  for (const auto& subscription : subscriptions_) subscription->end();
  subscriptions_.clear();
}

std::size_t EventHub::subscriberCount() const {
  std::lock_guard lock(mutex_);
  return subscriptions_.size();
}

std::string serverSentEvent(const PageEvent& event) {
  return "event: " + event.name + "\ndata: " + event.json + "\n\n";
}

}  // namespace pellory::simulator
