#include "phonewidget/item_controls.h"

#include <string>

#include "palette/color_dictionary.h"
#include "phonewidget/toggle_action_text.h"
#include "phonewidget/update_intents.h"
#include "platform/intents/intent_runner.h"

namespace pellory::phonewidget {
namespace {

constexpr ui::PlatformVersion kInteractiveWidgets{17, 0};

// The textual form of a list of one hundred "_" strings: long enough to fill whatever the button
// covers, so that its label never leaves a part of the area untappable.
std::string buttonLabelText() {
  std::string text = "[";
  for (int i = 0; i < 100; ++i) text += i == 0 ? "\"_\"" : ", \"_\"";
  return text + "]";
}

template <class Intent>
ui::Action intentAction(const std::string& id) {
  return ui::Action(toggleActionText(Intent::kTypeName, id), [id] { (void)intents::runIntent(Intent(id)); });
}

}  // namespace

ui::Color itemColor(const daymodel::WidgetSharable::CombinedGoal& item) {
  return ui::Color::named(item.color());
}

ui::View doneIndicator(const daymodel::WidgetSharable::CombinedGoal& item, bool completedToday) {
  const ui::Color fill =
      completedToday ? itemColor(item) : palette::ColorDictionary::transparentGrayBackground();
  return ui::Circle()
      .fill(fill)
      .transition(ui::Transition::opacity().combined(ui::Transition::scale()))
      .animation(ui::Animation::defaultAnimation(), completedToday ? "done" : "open");
}

ui::Action toggleAction(const daymodel::WidgetSharable::CombinedGoal& item) {
  return item.isTask() ? intentAction<UpdateTaskIntent>(item.id())
                       : intentAction<UpdateGoalIntent>(item.id());
}

ui::View withToggleButton(const ui::View& covered, const daymodel::WidgetSharable::CombinedGoal& item,
                          bool completedToday) {
  const ui::Action action = toggleAction(item);
  const std::string title = item.title();
  return ui::EnvironmentReader([covered, action, title, completedToday](const ui::Environment& environment) {
    if (environment.platformVersion < kInteractiveWidgets) {
      return covered.accessibilityElement().accessibilityLabel(title).accessibilityValue(
          spokenState(completedToday));
    }
    // Drawn almost transparent, so it is invisible but still takes taps over its whole rectangle. Its
    // label's text fills the area for layout; a screen reader hears the item instead.
    const ui::View button =
        ui::Button(action,
                   ui::Text(buttonLabelText())
                       .frame(ui::FlexibleFrame{.maxWidth = ui::kInfinity, .maxHeight = ui::kInfinity}))
            .accessibilityLabel(title)
            .accessibilityValue(spokenState(completedToday))
            .contentShape(ui::Rectangle())
            .opacity(1e-21);
    return covered.accessibilityHidden().overlay(button);
  });
}

ui::LocalizedString spokenState(bool completedToday) {
  return {completedToday ? "Done" : "Not done"};
}

ui::LocalizedString spokenProgress(const WidgetDay& day) {
  return {"%lld out of %lld completed today",
          {static_cast<long long>(day.done), static_cast<long long>(day.total)}};
}

}  // namespace pellory::phonewidget
