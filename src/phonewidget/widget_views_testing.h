#pragma once

// Helpers for the tests of the widget views: snapshots written as short specs, a phone host with a
// fixed clock and the fixed-advance text measurer, and readers of the laid-out tree.

#include <memory>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "daymodel/widget_sharable.h"
#include "phonewidget/widget_bundle.h"
#include "platform/calendar/device_calendar.h"
#include "platform/calendar/fixed_wall_clock.h"
#include "platform/ui/layout.h"
#include "platform/ui/text_measurer.h"
#include "platform/widgetkit/widget_host.h"

namespace pellory::phonewidget::testing {

// 2025-03-05T10:00:00Z, a Wednesday.
inline Instant wednesdayMarch5() {
  return Instant(std::chrono::seconds(1'741'168'800));
}
inline constexpr const char* kToday = "2025-03-05";

// "G1+ G2 T3+": goals (G) and tasks planned for today (T), titled by their identifier, "+" when done
// today; colours "Color-1", "Color-2", … by position.
inline WidgetSharable snapshotOfDay(std::string_view dayText, WidgetSharable::Settings settings = {}) {
  WidgetSharable snapshot = WidgetSharable::empty();
  snapshot.settings = settings;
  std::istringstream words{std::string(dayText)};
  std::string word;
  for (int position = 1; words >> word; ++position) {
    const bool done = word.ends_with('+');
    if (done) word.pop_back();
    const std::string color = "Color-" + std::to_string(position % 9 + 1);
    if (word.starts_with('T')) {
      snapshot.tasks.push_back({word, color, kToday, done, word});
    } else {
      WidgetSharable::Goal goal{word, color, {}, word, std::nullopt};
      if (done) goal.doneDays.set(kToday, true);
      snapshot.goals.push_back(std::move(goal));
    }
  }
  return snapshot;
}

// "G1 G2 … Gn", all open.
inline std::string openGoals(int count) {
  std::string dayText;
  for (int i = 1; i <= count; ++i) dayText += "G" + std::to_string(i) + " ";
  return dayText;
}

// The phone host of the tests: UTC, a clock standing at wednesdayMarch5(), the extension's resources.
struct ViewHost {
  std::shared_ptr<FixedWallClock> clock = std::make_shared<FixedWallClock>(wednesdayMarch5());
  std::shared_ptr<const DeviceCalendar> calendar =
      std::make_shared<const DeviceCalendar>(CalendarSettings{"UTC", "en_US", "gregorian"}, clock);
  widgetkit::WidgetHostSettings settings;
  ui::FixedAdvanceTextMeasurer measurer;

  static std::shared_ptr<const resources::ResourceBundle> extensionResources() {
    static const auto bundle = std::make_shared<const resources::ResourceBundle>(
        resources::ResourceBundle::load(resources::defaultResourcesRoot(), "PelloryWidgetExtension").value());
    return bundle;
  }

  widgetkit::WidgetHost host() const {
    return widgetkit::WidgetHost(widgetkit::DeviceClass::phone430(), settings, extensionResources());
  }

  // The widget of the kind showing the snapshot, laid out as the phone shows the family.
  ui::LayoutRecord layout(const std::string& kind, WidgetFamily family, const WidgetSharable& snapshot) {
    const std::optional<PhoneWidget> widget = WidgetBundle_widget{}.widget(kind, settings.platformVersion);
    const ui::View content = widget->content(SimpleEntry{clock->now(), snapshot}).environmentObject(calendar);
    return host().layout(content, widget->configuration, family, measurer).value();
  }
};

// The texts of the tree in pre-order (symbols left out).
inline std::vector<std::string> texts(const ui::LayoutRecord& record) {
  std::vector<std::string> out;
  for (const ui::LayoutNode& node : record.nodes) {
    if (node.role == "Text") out.push_back(node.text);
  }
  return out;
}

// The item titles ("G3", "T1") shown, in pre-order, joined by spaces.
inline std::string shownItems(const ui::LayoutRecord& record) {
  std::string out;
  for (const std::string& text : texts(record)) {
    if (text.size() >= 2 && (text[0] == 'G' || text[0] == 'T') &&
        std::isdigit(static_cast<unsigned char>(text[1])))
      out += (out.empty() ? "" : " ") + text;
  }
  return out;
}

// The descriptions of every tap target, in pre-order.
inline std::vector<std::string> tapTargets(const ui::LayoutRecord& record) {
  std::vector<std::string> out;
  for (const ui::LayoutNode& node : record.nodes) {
    if (!node.action.description.empty()) out.push_back(node.action.description);
  }
  return out;
}

}  // namespace pellory::phonewidget::testing
