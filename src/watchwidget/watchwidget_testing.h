#pragma once

// The test binary's watch: the extension process configured once, on first use, with a settable clock
// (2025-03-05T10:00:00Z, a Wednesday, in UTC and US English) and an app group whose content each test
// sets. Helpers to describe snapshots as text.

#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>

#include "daymodel/widget_sharable.h"
#include "platform/calendar/fixed_wall_clock.h"
#include "platform/storage/memory_key_value_suite.h"
#include "watchwidget/watch_widget_process.h"

namespace pellory::watchwidget::testing {

inline Instant march5() {
  return Instant(std::chrono::seconds(1'741'168'800));
}

struct TestWatch {
  std::shared_ptr<FixedWallClock> clock = std::make_shared<FixedWallClock>(march5());
  std::optional<StoredValue> stored;  // the value under "widgetSharableData", if any
  bool suiteUnavailable = false;

  // The watch of this test binary, back at march5() with an empty, available app group.
  static TestWatch& reset() {
    static TestWatch& watch = configure();
    watch.clock->set(march5());
    watch.stored.reset();
    watch.suiteUnavailable = false;
    return watch;
  }

 private:
  static TestWatch& configure() {
    static TestWatch watch;
    WatchWidgetProcess process = WatchWidgetProcess::defaults();
    process.device = Device(DeviceKind::Watch, "/nonexistent/watch");
    process.calendar = DeviceCalendar(CalendarSettings{"UTC", "en_US", "gregorian"}, watch.clock);
    process.openSuite = [](const Device&, const std::string&) -> Result<std::unique_ptr<KeyValueSuite>> {
      if (watch.suiteUnavailable) return Error{"the app group cannot be opened"};
      auto suite = std::make_unique<InMemoryKeyValueSuite>();
      if (watch.stored && !suite->write(kWidgetSharableDataKey, *watch.stored)) return Error{"write failed"};
      return std::unique_ptr<KeyValueSuite>(std::move(suite));
    };
    configureWatchWidgetProcess(std::move(process));
    return watch;
  }
};

// "T1:done | G1{2025-03-05} G2{}" — tasks with their state, goals with the days they are done on.
inline std::string describeSnapshot(const WidgetSharable& snapshot) {
  std::string text;
  for (const auto& task : snapshot.tasks) text += task.objectIDString + (task.isDone ? ":done " : ":open ");
  text += "|";
  for (const auto& goal : snapshot.goals) {
    std::map<std::string, bool> entries;
    goal.doneDays.forEach([&](std::string_view key, bool done) { entries.emplace(key, done); });
    text += " " + goal.objectIDString + "{";
    for (const auto& [key, done] : entries) {
      if (done) text += key + ",";
    }
    if (text.back() == ',') text.pop_back();
    text += "}";
  }
  return text;
}

// "G1+ G2 T3+": goals (G) and tasks planned for march5() (T), titled by their identifier, "+" when done
// that day; the word "hideCompleted" turns that setting on (completedToBottom is on, as by default).
inline WidgetSharable snapshotOfDay(std::string_view dayText) {
  WidgetSharable snapshot = WidgetSharable::empty();
  std::istringstream words{std::string(dayText)};
  std::string word;
  while (words >> word) {
    if (word == "hideCompleted") {
      snapshot.settings.hideCompleted = true;
      continue;
    }
    const bool done = word.ends_with('+');
    if (done) word.pop_back();
    if (word.starts_with('T')) {
      snapshot.tasks.push_back({word, "Color-1", "2025-03-05", done, word});
    } else {
      WidgetSharable::Goal goal{word, "Color-2", {}, word, std::nullopt};
      if (done) goal.doneDays.set("2025-03-05", true);
      snapshot.goals.push_back(std::move(goal));
    }
  }
  return snapshot;
}

}  // namespace pellory::watchwidget::testing
