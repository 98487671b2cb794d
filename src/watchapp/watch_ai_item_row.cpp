#include "watchapp/watch_ai_item_row.h"

#include <algorithm>
#include <cassert>
#include <memory>

namespace pellory::watchapp {

using calendar::DeviceCalendar;
using calendar::Instant;

namespace {

WatchAIItemDateText habitDays(const std::vector<std::int64_t>& activeDays, const DeviceCalendar& calendar) {
  const std::vector<std::string> names = calendar.shortStandaloneWeekdaySymbols();
  std::string text;
  // Monday first, Sunday last, whatever order the item lists them in.
  for (std::int64_t weekday : {2, 3, 4, 5, 6, 7, 1}) {
    if (std::find(activeDays.begin(), activeDays.end(), weekday) == activeDays.end()) continue;
    const auto position = static_cast<std::size_t>(weekday - 1);
    if (position >= names.size()) continue;
    if (!text.empty()) text += ' ';
    text += names[position];
  }
  return {text, false};
}

WatchAIItemDateText taskDay(Instant day, const DeviceCalendar& calendar) {
  const Instant now = calendar.now();
  const std::string key = calendar.dayKey(day);
  if (key == calendar.dayKey(now)) return {"Today", true};
  if (key == calendar.dayKey(calendar.addingDays(now, 1))) return {"Tomorrow", true};
  return {calendar.formatted(day, "d MMMM"), false};
}

}  // namespace

WatchAIItemDateText watchAIItemDateText(const wire::WatchAIItem& item, const DeviceCalendar& calendar) {
  if (item.kind == wire::WatchAIItem::Kind::habit) {
    const auto& days = item.activeDays;
    if (days && !days->empty() && days->size() != 7) return habitDays(*days, calendar);
    return {"Every day", true};
  }
  if (!item.completionDay) return {"No date", true};
  return taskDay(item.completionDay->instant(), calendar);
}

ui::Transition scaleAndFade() {
  return ui::Transition::scale(0.00001).combined(ui::Transition::opacity());
}

ui::View iconBadge(const std::string& systemName, double size, const ui::Color& color, double discOpacity) {
  return ui::Image(systemName)
      .font(ui::Font::system(size, ui::FontWeight::Bold))
      .foregroundStyle(color)
      .frame(22, 22)
      .background(ui::Circle().fill(ui::Color::gray().opacity(discOpacity)));
}

ui::View WatchAIItemRow::body(const ui::Environment& environment) const {
  auto calendar = environment.object<const DeviceCalendar>();
  assert(calendar && "a proposal's row needs the DeviceCalendar in its environment");
  const ui::Color color = ui::Color::named(item.color);
  const WatchAIItemDateText date = watchAIItemDateText(item, *calendar);
  const ui::View dateText = (date.isKey ? ui::LocalizedText(date.text) : ui::Text(date.text))
                                .font(ui::Font::system(9))
                                .foregroundStyle(ui::Color::gray())
                                .lineLimit(1)
                                .minimumScaleFactor(0.7);
  const ui::View texts = ui::VStack({ui::Text(item.title)
                                         .font(ui::Font::system(12, ui::FontWeight::Medium))
                                         .lineLimit(2)
                                         .multilineTextAlignment(ui::TextAlignment::Leading),
                                     dateText},
                                    {.alignment = ui::HorizontalAlignment::Leading, .spacing = 2})
                             .accessibilityElement(ui::AccessibilityChildBehavior::combine);
  const ui::View ring = ui::Circle()
                            .stroke(color, {.lineWidth = 2,
                                            .lineCap = ui::LineCap::Butt,
                                            .lineJoin = ui::LineJoin::Miter,
                                            .miterLimit = 10})
                            .frame(16, 16);
  const ui::View deleteButton = ui::Button(ui::Action("deleteItem " + item.id.text(), onDelete),
                                           iconBadge("trash", 10, ui::Color::gray(), 0.18));
  return ui::HStack({ring, texts, ui::Spacer(0), deleteButton},
                    {.alignment = ui::VerticalAlignment::Center, .spacing = 8})
      .padding(8)
      .background(ui::RoundedRectangle(8, ui::CornerStyle::Continuous).fill(color.opacity(0.2)))
      .transition(scaleAndFade())
      .id(item.id.text());
}

}  // namespace pellory::watchapp
