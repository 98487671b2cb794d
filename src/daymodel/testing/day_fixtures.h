#pragma once

// Fixtures shared by the tests of everything that shows a day: the day itself, snapshots of it written
// as short descriptions, and a one-line description of a snapshot.

#include <chrono>
#include <map>
#include <sstream>
#include <string>
#include <string_view>

#include "daymodel/widget_sharable.h"
#include "platform/calendar/instant.h"

namespace pellory::daymodel::testing {

// 2025-03-05T10:00:00Z, a Wednesday: the day of every fixture.
inline calendar::Instant march5() {
  return calendar::Instant(std::chrono::seconds(1'741'168'800));
}
inline constexpr const char* kMarch5 = "2025-03-05";

// "G1+ G2 T3+": goals (G) and tasks planned for march5() (T), titled by their identifier, "+" when done
// that day; colours "Color-1", "Color-2", … by position. The word "hideCompleted" turns that setting on.
inline WidgetSharable snapshotOfDay(std::string_view dayText, WidgetSharable::Settings settings = {}) {
  WidgetSharable snapshot = WidgetSharable::empty();
  snapshot.settings = settings;
  std::istringstream words{std::string(dayText)};
  std::string word;
  for (int position = 1; words >> word; ++position) {
    if (word == "hideCompleted") {
      snapshot.settings.hideCompleted = true;
      continue;
    }
    const bool done = word.ends_with('+');
    if (done) word.pop_back();
    const std::string color = "Color-" + std::to_string(position % 9 + 1);
    if (word.starts_with('T')) {
      snapshot.tasks.push_back({word, color, kMarch5, done, word});
    } else {
      WidgetSharable::Goal goal{word, color, {}, word, std::nullopt};
      if (done) goal.doneDays.set(kMarch5, true);
      snapshot.goals.push_back(std::move(goal));
    }
  }
  return snapshot;
}

// "T1:done T2:open | G1{2025-03-05:true} G2{} | flagged" — tasks, goals with their entries in key
// order, and whether needUpdateCoredata is set ("flagged") or not ("clean").
inline std::string describeSnapshot(const WidgetSharable& snapshot) {
  std::string text;
  for (const auto& task : snapshot.tasks) text += task.objectIDString + (task.isDone ? ":done " : ":open ");
  text += "|";
  for (const auto& goal : snapshot.goals) {
    std::map<std::string, bool> entries;
    goal.doneDays.forEach([&](std::string_view key, bool done) { entries.emplace(key, done); });
    text += " " + goal.objectIDString + "{";
    for (const auto& [key, done] : entries) text += key + (done ? ":true," : ":false,");
    if (!entries.empty()) text.pop_back();
    text += "}";
  }
  return text + (snapshot.needUpdateCoredata ? " | flagged" : " | clean");
}

}  // namespace pellory::daymodel::testing
