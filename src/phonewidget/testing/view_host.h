#pragma once

// Helpers for the tests of the widget views: a phone host with a
// fixed clock and the fixed-advance text measurer, and readers of the laid-out tree.

#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "daymodel/testing/day_fixtures.h"
#include "daymodel/widget_sharable.h"
#include "phonewidget/widget_bundle.h"
#include "platform/calendar/device_calendar.h"
#include "platform/calendar/fixed_wall_clock.h"
#include "platform/ui/layout.h"
#include "platform/ui/text_measurer.h"
#include "platform/widgetkit/widget_host.h"

namespace pellory::phonewidget::testing {

using pellory::daymodel::testing::kMarch5;
using pellory::daymodel::testing::march5;
using pellory::daymodel::testing::snapshotOfDay;

// "G1 G2 … Gn", all open.
inline std::string openGoals(int count) {
  std::string dayText;
  for (int i = 1; i <= count; ++i) dayText += "G" + std::to_string(i) + " ";
  return dayText;
}

// The phone host of the tests: UTC, a clock standing at march5(), the extension's resources.
struct ViewHost {
  std::shared_ptr<calendar::FixedWallClock> clock = std::make_shared<calendar::FixedWallClock>(march5());
  std::shared_ptr<const calendar::DeviceCalendar> calendar = std::make_shared<const calendar::DeviceCalendar>(
      calendar::CalendarSettings{"UTC", "en_US", "gregorian"}, clock);
  widgetkit::WidgetHostSettings settings;
  ui::FixedAdvanceTextMeasurer measurer;

  static std::shared_ptr<const resources::ResourceBundle> extensionResources() {
    static const auto bundle = std::make_shared<const resources::ResourceBundle>(
        resources::ResourceBundle::load(resources::defaultResourcesRoot(), "PelloryWidgetExtension").value());
    return bundle;
  }

  widgetkit::WidgetHost host() const {
    return widgetkit::WidgetHost(widgetkit::DeviceClass::phone430(), settings, extensionResources(),
                                 calendar);
  }

  // The widget of the kind showing the snapshot, laid out as the phone shows the family.
  ui::LayoutRecord layout(const std::string& kind, base::WidgetFamily family,
                          const daymodel::WidgetSharable& snapshot) {
    const std::optional<PhoneWidget> widget = WidgetBundle_widget{}.widget(kind, settings.platformVersion);
    const ui::View content = widget->content(SimpleEntry{clock->now(), snapshot});
    return host().layout(content, widget->configuration, family, measurer).value();
  }

  // The same, as a host in another process has it: the view archived in the extension, laid out from
  // the archive; its actions hand their descriptions to `runAction`.
  ui::LayoutRecord layoutArchived(const std::string& kind, base::WidgetFamily family,
                                  const daymodel::WidgetSharable& snapshot,
                                  std::function<void(const std::string&)> runAction = {}) {
    const std::optional<PhoneWidget> widget = WidgetBundle_widget{}.widget(kind, settings.platformVersion);
    const ui::View content = widget->content(SimpleEntry{clock->now(), snapshot});
    const std::string archive = host().archive(content, family).value();
    return host()
        .layoutArchived(archive, widget->configuration, family, measurer, std::move(runAction))
        .value();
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
