#include "phonewidget/interactive_widget_view.h"

#include "palette/card_background.h"
#include "phonewidget/item_controls.h"
#include "phonewidget/universal_interactive_widget_view.h"
#include "phonewidget/widget_day.h"
#include "platform/widgetkit/widget_host.h"

namespace pellory::phonewidget {
namespace {

constexpr double kTileSpacing = 8;
constexpr double kIndicatorSize = 36;
constexpr double kEmptyRowOpacity = 1e-19;

ui::View tile(const daymodel::WidgetSharable::CombinedGoal& item, bool completedToday) {
  const ui::Color color = itemColor(item);
  const ui::View indicator = withToggleButton(
      doneIndicator(item, completedToday).frame(kIndicatorSize, kIndicatorSize), item, completedToday);
  return ui::ZStack({
                        ui::Rectangle().fill(ui::Color::clear()).opacity(0),
                        ui::VStack({
                            ui::Text(item.title())
                                .font(ui::Font::caption().bold())
                                .foregroundStyle(color)
                                .multilineTextAlignment(ui::TextAlignment::Center)
                                .lineLimit(2)
                                .padding(ui::Edge::Horizontal, 4)
                                .accessibilityHidden(),  // the toggle reads the title
                            indicator,
                        }),
                    })
      .background(palette::cardBackground(color));
}

// One row of tiles for display items first … first + 2. A row with no items keeps its share of the
// height with a rectangle that draws nothing.
ui::View tileRow(const WidgetDay& day, int first) {
  std::vector<ui::View> tiles;
  for (const auto& item : displayItems(day, first, first + 2))
    tiles.push_back(tile(item, day.isCompletedToday(item)));
  if (tiles.empty()) return ui::Rectangle().fill(ui::Color::primary()).opacity(kEmptyRowOpacity);
  return ui::HStack(std::move(tiles), {.spacing = kTileSpacing});
}

// The content of one family; evaluated at layout, with "now" from the environment's calendar.
struct TilesContent {
  SharedWidgetSharable sharable;
  base::WidgetFamily family;

  ui::View body(const ui::Environment& environment) const {
    const WidgetDay day = widgetDay(*sharable, widgetkit::deviceCalendar(environment));
    ui::View content;
    switch (family) {
      case base::WidgetFamily::systemSmall: {
        const daymodel::DayItems first = displayItems(day, 1, 1);
        content = first.empty() ? ui::EmptyView() : tile(first.front(), day.isCompletedToday(first.front()));
        break;
      }
      case base::WidgetFamily::systemMedium:
        content = tileRow(day, 1);
        break;
      default:
        content = ui::VStack({tileRow(day, 1), tileRow(day, 4), tileRow(day, 7)});
        break;
    }
    return content.padding(ui::EdgeInsets{.top = 0, .leading = 8, .bottom = 8, .trailing = 8});
  }
};

}  // namespace

ui::View InteractiveWidgetView::body(const ui::Environment&) const {
  return UniversalInteractiveWidgetView::around<TilesContent>(sharable);
}

}  // namespace pellory::phonewidget
