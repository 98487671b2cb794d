#include "watchwidget/watch_rectangular_widget_view.h"

#include <algorithm>

#include "daymodel/day_list.h"
#include "platform/widgetkit/widget_host.h"

namespace pellory::watchwidget {
namespace {

using namespace pellory::ui;

constexpr std::size_t kMaximumRows = 3;

View row(const daymodel::WidgetSharable::CombinedGoal& item, bool doneToday) {
  std::vector<View> parts = {
      Text(item.title())
          .font(Font::system(13, FontWeight::Medium))
          .foregroundStyle(Color::white())
          .strikethrough({.active = doneToday, .color = Color::white()})
          .lineLimit(1)
          .frame({.maxWidth = kInfinity, .alignment = Alignment::leading()}),
  };
  if (doneToday) {
    parts.push_back(Image("checkmark")
                        .font(Font::system(11, FontWeight::Bold))
                        .foregroundStyle(Color::white())
                        .accessibilityHidden());
  }
  return HStack(std::move(parts), {.spacing = 4})
      .accessibilityElement(AccessibilityChildBehavior::combine)
      .accessibilityLabel(item.title())
      .accessibilityValue(LocalizedString{doneToday ? "Done" : "Not done"});
}

View noGoalsToday() {
  return VStack({
                    LocalizedText("There are no active goals today")
                        .font(Font::system(12, FontWeight::Medium))
                        .foregroundStyle(Color::white())
                        .multilineTextAlignment(TextAlignment::Center),
                })
      .frame({.maxWidth = kInfinity, .maxHeight = kInfinity});
}

}  // namespace

View WatchRectangularWidgetView::body(const Environment& environment) const {
  const calendar::DeviceCalendar& calendar = widgetkit::deviceCalendar(environment);
  const calendar::Instant now = calendar.now();
  const daymodel::DayItems today = daymodel::dayItems(now, sharable->tasks, sharable->goals, calendar);
  if (today.empty()) return noGoalsToday();

  std::vector<View> rows;
  const std::size_t shown = std::min(today.size(), kMaximumRows);
  for (std::size_t index = 0; index < shown; ++index) {
    rows.push_back(row(today[index], daymodel::isDoneOn(today[index], now, calendar)));
  }
  return VStack(std::move(rows), {.alignment = HorizontalAlignment::Leading, .spacing = 2})
      .frame({.maxWidth = kInfinity, .maxHeight = kInfinity, .alignment = Alignment::topLeading()});
}

}  // namespace pellory::watchwidget
