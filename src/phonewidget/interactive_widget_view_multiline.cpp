#include "phonewidget/interactive_widget_view_multiline.h"

#include "palette/card_background.h"
#include "phonewidget/item_controls.h"
#include "phonewidget/universal_interactive_widget_view.h"
#include "phonewidget/widget_day.h"
#include "platform/widgetkit/widget_host.h"

namespace pellory::phonewidget {
namespace {

constexpr double kEmptyColumnOpacity = 1e-12;

// Rows first … last at the top of a column, free space below them.
ui::View column(const WidgetDay& day, int first, int last, std::optional<double> spacing) {
  std::vector<ui::View> rows;
  for (const auto& item : displayItems(day, first, last))
    rows.push_back(InteractiveWidgetViewMultiline::SingleGoalView{item});
  rows.push_back(ui::Spacer(0));
  return ui::VStack(std::move(rows), {.spacing = spacing});
}

// Two columns side by side; an empty second column keeps its half of the width with a rectangle that
// draws nothing.
ui::View twoColumns(const WidgetDay& day, int firstPerColumn, std::optional<double> secondSpacing) {
  const bool secondEmpty = day.visible() <= firstPerColumn;
  return ui::HStack({
      column(day, 1, firstPerColumn, 4),
      secondEmpty ? ui::Rectangle().fill(ui::Color::primary()).opacity(kEmptyColumnOpacity)
                  : column(day, firstPerColumn + 1, 2 * firstPerColumn, secondSpacing),
  });
}

struct RowsContent {
  SharedWidgetSharable sharable;
  base::WidgetFamily family;

  ui::View body(const ui::Environment& environment) const {
    const WidgetDay day = widgetDay(*sharable, widgetkit::deviceCalendar(environment));
    ui::View content;
    switch (family) {
      case base::WidgetFamily::systemSmall:
        content = column(day, 1, 3, 4);
        break;
      case base::WidgetFamily::systemMedium:
        content = twoColumns(day, 3, std::nullopt);
        break;
      default:
        content = twoColumns(day, 6, 4);
        break;
    }
    return content.padding(ui::Edge::Horizontal, 8);
  }
};

}  // namespace

ui::View InteractiveWidgetViewMultiline::SingleGoalView::body(const ui::Environment& environment) const {
  const ui::Color color = itemColor(goal);
  const bool completedToday = daymodel::isDoneToday(goal, widgetkit::deviceCalendar(environment));
  const ui::View row =
      ui::HStack(
          {
              ui::Text(goal.title())
                  .font(ui::Font::caption().bold())
                  .foregroundStyle(color)
                  .frame(ui::FlexibleFrame{.maxWidth = ui::kInfinity, .alignment = ui::Alignment::leading()})
                  .lineLimit(2)
                  .padding(ui::Edge::Vertical, 2.5),
              // The slot is 20 high but not fixed in width; the circle is centred in it.
              doneIndicator(goal, completedToday).frame(std::nullopt, 20).padding(ui::Edge::Vertical, 2),
          })
          .padding(ui::Edge::Horizontal, 7)
          .background(palette::cardBackground(color));
  return withToggleButton(row, goal, completedToday);
}

ui::View InteractiveWidgetViewMultiline::body(const ui::Environment&) const {
  return UniversalInteractiveWidgetView::around<RowsContent>(sharable);
}

}  // namespace pellory::phonewidget
