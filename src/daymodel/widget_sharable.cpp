#include "daymodel/widget_sharable.h"

#include "daymodel/hash_combine.h"

namespace pellory::daymodel {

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

}  // namespace pellory::daymodel

std::size_t std::hash<pellory::daymodel::WidgetSharable::Task>::operator()(
    const pellory::daymodel::WidgetSharable::Task& task) const noexcept {
  std::size_t seed = 0;
  pellory::daymodel::hashCombine(seed, task.title);
  pellory::daymodel::hashCombine(seed, task.color);
  pellory::daymodel::hashCombine(seed, task.completionDayString);
  pellory::daymodel::hashCombine(seed, task.isDone);
  pellory::daymodel::hashCombine(seed, task.objectIDString);
  return seed;
}

std::size_t std::hash<pellory::daymodel::WidgetSharable::Goal>::operator()(
    const pellory::daymodel::WidgetSharable::Goal& goal) const noexcept {
  std::size_t seed = 1;
  pellory::daymodel::hashCombine(seed, goal.title);
  pellory::daymodel::hashCombine(seed, goal.color);
  pellory::daymodel::hashCombine(seed, goal.doneDays.hash());
  pellory::daymodel::hashCombine(seed, goal.objectIDString);
  pellory::daymodel::hashCombine(seed, goal.activeDays.has_value());
  if (goal.activeDays) {
    for (const std::int64_t weekday : *goal.activeDays) pellory::daymodel::hashCombine(seed, weekday);
  }
  return seed;
}

std::size_t std::hash<pellory::daymodel::WidgetSharable::Settings>::operator()(
    const pellory::daymodel::WidgetSharable::Settings& settings) const noexcept {
  return (settings.completedToBottom ? 1u : 0u) | (settings.hideCompleted ? 2u : 0u);
}

std::size_t std::hash<pellory::daymodel::WidgetSharable::CombinedGoal>::operator()(
    const pellory::daymodel::WidgetSharable::CombinedGoal& item) const noexcept {
  // The case takes part, so a task and a goal with equal-looking fields stay apart.
  return item.isTask() ? std::hash<pellory::daymodel::WidgetSharable::Task>{}(*item.task())
                       : ~std::hash<pellory::daymodel::WidgetSharable::Goal>{}(*item.goal());
}
