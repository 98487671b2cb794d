#include "watchapp/watch_add_button.h"

namespace pellory::watchapp {

ui::View WatchAddButton::body(const ui::Environment& environment) const {
  const ui::LinearGradient gradient{{ui::Color::indigo().opacity(0.6), ui::Color::pink().opacity(0.6)},
                                    ui::UnitPoint::topTrailing(),
                                    ui::UnitPoint::bottomLeading()};
  ui::View disc = ui::Circle().fill(gradient).opacity(0.85);
  if (environment.platformVersion.major >= 26) {
    disc = disc.background(ui::Circle().fill(ui::Material::Glass));
  }
  const ui::View label = ui::Circle()
                             .fill(ui::Color::clear())
                             .frame(38, 38)
                             .background(disc)
                             .overlay(ui::Image("plus")
                                          .font(ui::Font::system(16, ui::FontWeight::Bold))
                                          .foregroundStyle(ui::Color::white()))
                             .shadow(ui::Color::black().opacity(0.4), 4, 0, 2);
  return ui::Button(ui::Action("WatchAddButton", action), label).id("WatchAddButton");
}

}  // namespace pellory::watchapp
