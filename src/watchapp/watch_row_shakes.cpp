#include "watchapp/watch_row_shakes.h"

#include <chrono>

namespace pellory::watchapp {

WatchRowShakes::WatchRowShakes(runloop::TaskQueue& mainQueue,
                               std::function<void(std::optional<ui::Animation>)> changed)
    : mainQueue_(mainQueue), changed_(std::move(changed)) {}

double WatchRowShakes::amount(const std::string& rowID) const {
  auto found = amounts_.find(rowID);
  return found == amounts_.end() ? 0 : found->second;
}

void WatchRowShakes::shake(const std::string& rowID) {
  amounts_[rowID] = 1;
  const std::uint64_t generation = ++generations_[rowID];
  if (changed_) changed_(shakeAnimation());
  const auto complete = std::chrono::duration<double>(shakeAnimation().logicalDuration());
  mainQueue_.postAfter(std::chrono::duration_cast<runloop::Duration>(complete),
                       [this, alive = std::weak_ptr<int>(lifetime_), rowID, generation] {
                         if (alive.expired() || generations_[rowID] != generation) return;
                         amounts_.erase(rowID);
                         if (changed_) changed_(std::nullopt);
                       });
}

}  // namespace pellory::watchapp
