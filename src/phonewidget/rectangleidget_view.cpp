#include "phonewidget/rectangleidget_view.h"

#include "palette/widget_background.h"
#include "phonewidget/item_controls.h"
#include "phonewidget/widget_day.h"
#include "platform/widgetkit/widget_host.h"

namespace pellory::phonewidget {
namespace {

ui::View row(const daymodel::WidgetSharable::CombinedGoal& item, bool completedToday) {
  std::vector<ui::View> parts = {
      ui::Text(item.title())
          .foregroundStyle(ui::Color::white())
          .strikethrough({.active = completedToday, .color = ui::Color::white()})
          .frame(ui::FlexibleFrame{.maxWidth = ui::kInfinity, .alignment = ui::Alignment::leading()})
          .lineLimit(1),
  };
  // The mark says what the row's value says.
  if (completedToday)
    parts.push_back(ui::Text("✓").foregroundStyle(ui::Color::white()).accessibilityHidden());
  return ui::HStack(std::move(parts))
      .accessibilityElement(ui::AccessibilityChildBehavior::combine)
      .accessibilityLabel(item.title())
      .accessibilityValue(spokenState(completedToday));
}

ui::View list(const WidgetDay& day) {
  if (day.visible() == 0) {
    return ui::LocalizedText("There are no active goals today").foregroundStyle(ui::Color::white());
  }
  std::vector<ui::View> rows;
  for (const auto& item : displayItems(day, 1, 3)) rows.push_back(row(item, day.isCompletedToday(item)));
  return ui::HStack({ui::VStack(std::move(rows))}, {.alignment = ui::VerticalAlignment::Top});
}

}  // namespace

ui::View RectangleidgetView::body(const ui::Environment& environment) const {
  const ui::View content = ui::ZStack({list(widgetDay(*sharable, widgetkit::deviceCalendar(environment)))});
  return palette::widgetBackground(ui::GeometryReader([content](ui::Size) { return content; }),
                                   ui::Color::gray());
}

}  // namespace pellory::phonewidget
