#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace pellory::simulator {

// One event for the page: a name ("widget", "watch", "log", …) and its JSON data.
struct PageEvent {
  std::string name;
  std::string json;
};

// The events of one page connection, in order. Bounded: a page that stops reading falls behind, is
// marked lagging and closed by its connection; it gets the whole state again when it reconnects.
class Subscription {
 public:
  Subscription(std::size_t capacity, bool holdsToken) : capacity_(capacity), holdsToken_(holdsToken) {}

  // The next event, waiting up to the limit; nothing when none came or the subscription ended.
  std::optional<PageEvent> next(std::chrono::milliseconds limit);
  bool ended() const;

 private:
  friend class EventHub;
  void push(const PageEvent& event);
  void end();

  const std::size_t capacity_;
  const bool holdsToken_;
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<PageEvent> pending_;
  bool ended_ = false;
};

// Hands every published event to every page connection. Safe from any thread.
class EventHub {
 public:
  // Each page connection holds a server thread for as long as it is open, so there are at most
  // `mostPages` of the pages that hold the run's token and `mostReaders` of those that only read: a new
  // page ends the oldest one of its own kind (a page that was left or reloaded, most likely), so that no
  // number of pages without the token ends the stream of one that holds it.
  explicit EventHub(std::size_t capacityPerPage = 256, std::size_t mostPages = 8, std::size_t mostReaders = 4)
      : capacity_(capacityPerPage), mostPages_(mostPages), mostReaders_(mostReaders) {}
  ~EventHub();

  std::size_t mostPages() const { return mostPages_; }
  std::size_t mostReaders() const { return mostReaders_; }
  std::shared_ptr<Subscription> subscribe(bool holdsToken = true);
  void unsubscribe(const std::shared_ptr<Subscription>& subscription);
  void publish(const PageEvent& event);
  // Ends every subscription: their connections close. A page that subscribes later gets an ended one.
  void closeAll();
  std::size_t subscriberCount() const;

 private:
  const std::size_t capacity_;
  const std::size_t mostPages_;
  const std::size_t mostReaders_;
  mutable std::mutex mutex_;
  std::vector<std::shared_ptr<Subscription>> subscriptions_;  // the oldest first
  bool closed_ = false;
};

// The event as a server-sent event's text: "event: NAME\ndata: JSON\n\n" (the JSON holds no newline).
std::string serverSentEvent(const PageEvent& event);

}  // namespace pellory::simulator
