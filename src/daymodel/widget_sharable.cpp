#include "daymodel/widget_sharable.h"

#include "daymodel/hash_combine.h"

namespace pellory {

const std::string& WidgetSharable::CombinedGoal::title() const {
  return isTask() ? task()->title : goal()->title;
}

const std::string& WidgetSharable::CombinedGoal::color() const {
  return isTask() ? task()->color : goal()->color;
}

const std::string& WidgetSharable::CombinedGoal::id() const {
  return isTask() ? task()->objectIDString : goal()->objectIDString;
}

const WidgetSharable& WidgetSharable::empty() {
  static const WidgetSharable snapshot;
  return snapshot;
}

}  // namespace pellory

std::size_t std::hash<pellory::WidgetSharable::Task>::operator()(
    const pellory::WidgetSharable::Task& task) const noexcept {
  std::size_t seed = 0;
  pellory::hashCombine(seed, task.title);
  pellory::hashCombine(seed, task.color);
  pellory::hashCombine(seed, task.completionDayString);
  pellory::hashCombine(seed, task.isDone);
  pellory::hashCombine(seed, task.objectIDString);
  return seed;
}

std::size_t std::hash<pellory::WidgetSharable::Goal>::operator()(
    const pellory::WidgetSharable::Goal& goal) const noexcept {
  std::size_t seed = 1;
  pellory::hashCombine(seed, goal.title);
  pellory::hashCombine(seed, goal.color);
  pellory::hashCombine(seed, goal.doneDays.hash());
  pellory::hashCombine(seed, goal.objectIDString);
  pellory::hashCombine(seed, goal.activeDays.has_value());
  if (goal.activeDays) {
    for (const std::int64_t weekday : *goal.activeDays) pellory::hashCombine(seed, weekday);
  }
  return seed;
}

std::size_t std::hash<pellory::WidgetSharable::Settings>::operator()(
    const pellory::WidgetSharable::Settings& settings) const noexcept {
  return (settings.completedToBottom ? 1u : 0u) | (settings.hideCompleted ? 2u : 0u);
}

std::size_t std::hash<pellory::WidgetSharable::CombinedGoal>::operator()(
    const pellory::WidgetSharable::CombinedGoal& item) const noexcept {
  // The case takes part, so a task and a goal with equal-looking fields stay apart.
  return item.isTask() ? std::hash<pellory::WidgetSharable::Task>{}(*item.task())
                       : ~std::hash<pellory::WidgetSharable::Goal>{}(*item.goal());
}
