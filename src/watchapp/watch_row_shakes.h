#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "platform/runloop/task_queue.h"
#include "platform/ui/animation.h"

namespace pellory::watchapp {

// The view-local shake of the rows, kept by the view that owns the pages: a refused tap shakes its row
// once. Used on the main queue's thread only.
class WatchRowShakes {
 public:
  // `changed` is called after every change, with the animation it is made in (none for the return to
  // rest), so that the owner lays the pages out again.
  WatchRowShakes(runloop::TaskQueue& mainQueue, std::function<void(std::optional<ui::Animation>)> changed);

  // The row's animated value: 0 at rest, 1 while a shake runs.
  double amount(const std::string& rowID) const;
  // The animation the row's value changes in.
  static ui::Animation shakeAnimation() { return ui::Animation::defaultAnimation().repeated(1, true); }
  // Moves the row's value from 0 to 1 in shakeAnimation, and back to 0 without animation once the
  // animation is logically complete.
  void shake(const std::string& rowID);
  // The owner is going: no change is reported any more (the views it laid out may hold the shakes on).
  void stopReporting() { changed_ = nullptr; }

 private:
  runloop::TaskQueue& mainQueue_;
  std::function<void(std::optional<ui::Animation>)> changed_;
  // Watched by the queued returns to rest: they do nothing once the shakes are gone.
  std::shared_ptr<int> lifetime_ = std::make_shared<int>(0);
  std::map<std::string, double> amounts_;
  std::map<std::string, std::uint64_t> generations_;  // a later shake outlives an earlier one's reset
};

}  // namespace pellory::watchapp
