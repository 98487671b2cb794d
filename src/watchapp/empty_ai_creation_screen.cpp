#include "watchapp/empty_ai_creation_screen.h"

namespace pellory::watchapp {

ui::View EmptyAICreationScreen::body(const ui::Environment&) const {
  const ui::View closeLabel = ui::Circle()
                                  .fill(ui::Color::white().opacity(0.2))
                                  .frame(32, 32)
                                  .overlay(ui::Image("xmark")
                                               .font(ui::Font::system(14, ui::FontWeight::Bold))
                                               .foregroundStyle(ui::Color::white()));
  return ui::Button(ui::Action("close", close), closeLabel)
      .id("close")
      .padding(8)
      .frame(ui::FlexibleFrame{
          .maxWidth = ui::kInfinity, .maxHeight = ui::kInfinity, .alignment = ui::Alignment::topLeading()});
}

}  // namespace pellory::watchapp
