#include "watchwidget/watch_rectangular_widget_view.h"

#include <algorithm>

#include "daymodel/day_list.h"
#include "watchwidget/watch_widget_process.h"

namespace pellory::watchwidget {
namespace {

using namespace pellory::ui;

constexpr std::size_t kMaximumRows = 3;

// A frame as wide as offered (and as high, when `fillHeight`), holding its content at `alignment`.
FlexibleFrame filling(bool fillHeight, Alignment alignment) {
  FlexibleFrame frame;
  frame.maxWidth = kInfinity;
  if (fillHeight) frame.maxHeight = kInfinity;
  frame.alignment = alignment;
  return frame;
}

View row(const WidgetSharable::CombinedGoal& item, bool doneToday) {
  std::vector<View> parts = {
      Text(item.title())
          .font(Font::system(13, FontWeight::Medium))
          .foregroundStyle(Color::white())
          .strikethrough(doneToday, LinePattern::Solid, Color::white())
          .lineLimit(1)
          .frame(filling(false, Alignment::leading())),
  };
  if (doneToday) {
    parts.push_back(
        Image("checkmark").font(Font::system(11, FontWeight::Bold)).foregroundStyle(Color::white()));
  }
  return HStack(VerticalAlignment::Center, 4, std::move(parts));
}

View noGoalsToday() {
  return VStack(HorizontalAlignment::Center, std::nullopt,
                {
                    LocalizedText("There are no active goals today")
                        .font(Font::system(12, FontWeight::Medium))
                        .foregroundStyle(Color::white())
                        .multilineTextAlignment(TextAlignment::Center),
                })
      .frame(filling(true, Alignment::center()));
}

}  // namespace

View WatchRectangularWidgetView::body(const Environment&) const {
  const DeviceCalendar& calendar = watchWidgetProcess().calendar;
  const Instant now = calendar.now();
  const DayItems today = dayItems(now, sharable->tasks, sharable->goals, calendar);
  if (today.empty()) return noGoalsToday();

  std::vector<View> rows;
  const std::size_t shown = std::min(today.size(), kMaximumRows);
  for (std::size_t index = 0; index < shown; ++index) {
    rows.push_back(row(today[index], isDoneOn(today[index], now, calendar)));
  }
  return VStack(HorizontalAlignment::Leading, 2, std::move(rows))
      .frame(filling(true, Alignment::topLeading()));
}

}  // namespace pellory::watchwidget
