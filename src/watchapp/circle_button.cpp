#include "watchapp/circle_button.h"

#include <map>
#include <mutex>

#include "palette/shake_effect.h"
#include "platform/calendar/device_calendar.h"

namespace pellory::watchapp {

double faintCircleOpacity(double luminance, ui::ColorScheme scheme) {
  return scheme == ui::ColorScheme::Dark ? 0.275 - 0.2 * luminance : 0.1 + 0.2 * luminance;
}

double rememberedLuminance(const ui::Color& color, const ui::Environment& environment) {
  static std::mutex mutex;
  static std::map<std::string, double> remembered;
  const std::string key = color.description();
  std::lock_guard lock(mutex);
  auto found = remembered.find(key);
  if (found != remembered.end()) return found->second;
  const ui::RGBA rgba = color.resolve(environment);
  // A missing catalogue name resolves to clear: no components to weigh.
  const double luminance =
      rgba == ui::RGBA::clear() ? 0 : 0.2126 * rgba.red + 0.7152 * rgba.green + 0.0722 * rgba.blue;
  remembered.emplace(key, luminance);
  return luminance;
}

ui::View CircleButton::body(const ui::Environment& environment) const {
  // Two digits of the day of month, in the device calendar when the environment holds one.
  const auto calendar = environment.object<const calendar::DeviceCalendar>();
  const std::string dayOfMonth = calendar ? calendar->formatted(day.date, "dd") : std::string("00");
  const ui::View label =
      ui::VStack({ui::Text(dayOfMonth)
                      .font(ui::Font::system(14, ui::FontWeight::Semibold))
                      .foregroundStyle(showDayTitle ? ui::Color::primary() : ui::Color::clear())
                      .fixedSize()},
                 {.alignment = ui::HorizontalAlignment::Center, .spacing = 6})
          .padding(12);
  ui::View content = label;
  if (day.isScheduled) {
    const double faint = faintCircleOpacity(rememberedLuminance(color, environment), colorScheme);
    const ui::View discs = ui::ZStack({
        ui::Circle()
            .fill(color.opacity(faint))
            .scaleEffect(isOn ? 0 : 1)
            .opacity(isOn ? 0.25 : 1)
            .id("faint"),
        ui::Circle().fill(color).scaleEffect(isOn ? 1 : 0).opacity(isOn ? 1 : 0.25).id("full"),
    });
    content = label.background(discs.animation(changeAnimation, isOn ? "on" : "off"));
  }
  const std::function<bool()> run = action;
  return ui::Button(ui::Action("CircleButton",
                               [run] {
                                 if (run) run();
                               }),
                    content.frame(ui::FlexibleFrame{.maxWidth = ui::kInfinity}))
      .geometryEffect(palette::ShakeEffect(shakeAmount));
}

}  // namespace pellory::watchapp
