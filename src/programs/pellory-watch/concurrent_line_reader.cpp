#include "programs/pellory-watch/concurrent_line_reader.h"

#include <deque>
#include <mutex>
#include <thread>

#include "programs/pellory-watch/bounded_line.h"
#include "watchapp/watch_event_line.h"

namespace pellory::cli {

// Shared by the reader and the reading thread, which may outlive the reader while it waits on a read.
struct ConcurrentLineReader::Inbox {
  std::mutex mutex;
  std::deque<std::string> lines;
  bool ended = false;
  runloop::TaskQueue* wake = nullptr;  // cleared when the reader goes; posted to under the mutex only
};

ConcurrentLineReader::ConcurrentLineReader(std::istream& input, runloop::TaskQueue& queue)
    : inbox_(std::make_shared<Inbox>()), queue_(queue) {
  inbox_->wake = &queue;
  std::thread([inbox = inbox_, &input] {
    for (;;) {
      std::optional<std::string> line = readBoundedLine(input, watchapp::kMaximumEventLineBytes);
      const bool read = line.has_value();
      std::lock_guard lock(inbox->mutex);
      if (read) {
        inbox->lines.push_back(std::move(*line));
      } else {
        inbox->ended = true;
      }
      // An empty piece of work wakes the queue's runUntil, which then looks at the inbox.
      if (inbox->wake) inbox->wake->post([] {});
      if (!read || !inbox->wake) return;
    }
  }).detach();
}

ConcurrentLineReader::~ConcurrentLineReader() {
  std::lock_guard lock(inbox_->mutex);
  inbox_->wake = nullptr;
}

std::optional<std::string> ConcurrentLineReader::next() {
  const auto arrived = [this] {
    std::lock_guard lock(inbox_->mutex);
    return !inbox_->lines.empty() || inbox_->ended;
  };
  while (!arrived()) queue_.runUntil(arrived);
  std::lock_guard lock(inbox_->mutex);
  if (inbox_->lines.empty()) return std::nullopt;
  std::string line = std::move(inbox_->lines.front());
  inbox_->lines.pop_front();
  return line;
}

}  // namespace pellory::cli
