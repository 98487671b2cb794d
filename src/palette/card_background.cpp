#include "palette/card_background.h"

#include "palette/color_dictionary.h"

namespace pellory::palette {

ui::View cardBackground(const ui::Color& itemColor) {
  using namespace ui;
  Shape card = RoundedRectangle(12, CornerStyle::Continuous);
  return ZStack({
      card.fill(ColorDictionary::whiteInvertable().opacity(0.25)),
      card.fill(itemColor.opacity(0.2)),
      card.stroke(Color::gray().opacity(0.05), 1),
  });
}

}  // namespace pellory::palette
