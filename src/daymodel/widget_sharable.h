#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <variant>
#include <vector>

#include "daymodel/done_days.h"

namespace pellory::daymodel {

// The daily snapshot that the phone application publishes and every deliverable reads.
struct WidgetSharable {
  struct Task {
    std::string title;
    std::string color;                // a palette name such as "Color-5"
    std::string completionDayString;  // the day key of the day the task is planned for
    bool isDone = false;
    std::string objectIDString;  // opaque; compared for equality only

    bool operator==(const Task&) const = default;
  };

  struct Goal {
    std::string title;
    std::string color;
    DoneDays doneDays;  // day key -> done
    std::string objectIDString;
    // Weekday numbers 1 = Sunday … 7 = Saturday; absent: every day. Any other number (a day of no week)
    // is kept as it came, up to 64 bits, so that a snapshot holding one still reads and writes back whole.
    std::optional<std::set<std::int64_t>> activeDays;

    bool operator==(const Goal&) const = default;
  };

  struct Settings {
    bool completedToBottom = true;
    bool hideCompleted = false;

    bool operator==(const Settings&) const = default;
  };

  // One list item: a task or a goal. Its identity text is its payload's objectIDString.
  class CombinedGoal {
   public:
    CombinedGoal(Task task) : payload_(std::move(task)) {}
    CombinedGoal(Goal goal) : payload_(std::move(goal)) {}

    bool isTask() const { return std::holds_alternative<Task>(payload_); }
    bool isGoal() const { return std::holds_alternative<Goal>(payload_); }
    const Task* task() const { return std::get_if<Task>(&payload_); }
    const Goal* goal() const { return std::get_if<Goal>(&payload_); }
    const std::string& title() const;
    const std::string& color() const;
    const std::string& id() const;  // the payload's objectIDString

    bool operator==(const CombinedGoal&) const = default;

   private:
    std::variant<Task, Goal> payload_;
  };

  std::vector<Task> tasks;
  std::vector<Goal> goals;
  bool needUpdateCoredata = false;
  Settings settings;

  bool operator==(const WidgetSharable&) const = default;

  // No tasks, no goals, needUpdateCoredata false, completedToBottom true, hideCompleted false.
  static const WidgetSharable& empty();
};

// The key under which the snapshot is stored in an app group's key–value suite.
inline constexpr const char* kWidgetSharableDataKey = "widgetSharableData";

}  // namespace pellory::daymodel

// Hashes consistent with equality, so items can be set members and stable list identities.
template <>
struct std::hash<pellory::daymodel::WidgetSharable::Task> {
  std::size_t operator()(const pellory::daymodel::WidgetSharable::Task& task) const noexcept;
};
template <>
struct std::hash<pellory::daymodel::WidgetSharable::Goal> {
  std::size_t operator()(const pellory::daymodel::WidgetSharable::Goal& goal) const noexcept;
};
template <>
struct std::hash<pellory::daymodel::WidgetSharable::Settings> {
  std::size_t operator()(const pellory::daymodel::WidgetSharable::Settings& settings) const noexcept;
};
template <>
struct std::hash<pellory::daymodel::WidgetSharable::CombinedGoal> {
  std::size_t operator()(const pellory::daymodel::WidgetSharable::CombinedGoal& item) const noexcept;
};
