#include "watchapp/watch_goal_row.h"

#include <cassert>

#include "daymodel/day_list.h"
#include "palette/shake_effect.h"
#include "platform/haptics/haptic_engine.h"
#include "watchapp/circle_button.h"
#include "watchapp/watch_data_store.h"
#include "watchapp/watch_row_shakes.h"

namespace pellory::watchapp {

namespace {

// What a tap on the row does, in order: refuse a goal on a page that denies them, or tick the item.
ui::Action rowTap(const WatchGoalRow& row, const ui::Environment& environment) {
  auto store = environment.object<WatchDataStore>();
  assert(store && "a watch row needs the WatchDataStore in its environment");
  auto haptics = environment.object<haptics::HapticEngine>();
  auto shakes = environment.object<WatchRowShakes>();
  const auto play = [haptics](haptics::HapticType type) {
    if (haptics) haptics->play(type);
  };
  const std::string id = row.item.id();
  if (row.item.isGoal() && row.denyGoalToggle) {
    return ui::Action("refuse " + id, [play, shakes, id] {
      play(haptics::HapticType::failure);
      if (shakes) shakes->shake(id);
    });
  }
  if (row.item.isGoal()) {
    return ui::Action("toggleGoal " + id, [play, store, id, day = row.day] {
      play(haptics::HapticType::click);
      store->toggleGoal(id, day);
    });
  }
  return ui::Action("toggleTask " + id, [play, store, id] {
    play(haptics::HapticType::click);
    store->toggleTask(id);
  });
}

}  // namespace

ui::View WatchGoalRow::body(const ui::Environment& environment) const {
  auto store = environment.object<WatchDataStore>();
  assert(store && "a watch row needs the WatchDataStore in its environment");
  const calendar::DeviceCalendar& calendar = store->calendar();
  const bool done = daymodel::isDoneOn(item, day, calendar);
  const ui::Color color = ui::Color::named(item.color());
  auto shakes = environment.object<WatchRowShakes>();
  const double shakeAmount = shakes ? shakes->amount(item.id()) : 0;

  const CircleButton circle{
      .colorScheme = environment.colorScheme,
      .shakeAmount = 0,
      .isOn = done,
      .day = {"", calendar.removeTimeStampSafe(calendar.now()), done, true},
      .border = false,
      .color = color,
      .isActiveDay = true,
      .showDayTitle = false,
      .action = [] { return true; },
  };
  ui::View title = ui::Text(item.title())
                       .font(ui::Font::system(15, ui::FontWeight::Medium))
                       .foregroundStyle(ui::Color::primary().opacity(done ? 0.5 : 1))
                       .strikethrough({.active = done, .color = ui::Color::primary().opacity(0.4)})
                       .lineLimit(2)
                       .multilineTextAlignment(ui::TextAlignment::Leading);
  const ui::View label = ui::HStack({ui::View(circle).frame(36, 36).scaleEffect(0.85).allowsHitTesting(false),
                                     title, ui::Spacer(0)},
                                    {.alignment = ui::VerticalAlignment::Center, .spacing = 10})
                             .contentShape(ui::Rectangle())
                             .geometryEffect(palette::ShakeEffect(shakeAmount))
                             .animation(WatchRowShakes::shakeAnimation(), shakeAmount == 0 ? "0" : "1");
  // Read as the item with its state; the circle and its hidden day of the month say nothing.
  ui::View button = ui::Button(rowTap(*this, environment), label)
                        .accessibilityLabel(item.title())
                        .accessibilityValue(ui::LocalizedString{done ? "Done" : "Not done"});
  if (item.isGoal() && denyGoalToggle)
    button = button.accessibilityHint(ui::LocalizedString{"Cannot be ticked ahead"});
  return button
      .listRowBackground(ui::RoundedRectangle(18, ui::CornerStyle::Continuous).fill(color.opacity(0.2)))
      .id(item.id());
}

}  // namespace pellory::watchapp
