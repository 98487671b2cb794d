#include "palette/color_dictionary.h"

namespace pellory::palette {

const ui::Color& ColorDictionary::transparentGrayBackground() {
  static const ui::Color color = ui::Color::named("TransparentGrayBackground");
  return color;
}

const ui::Color& ColorDictionary::whiteInvertable() {
  static const ui::Color color = ui::Color::named("WhiteInvertable");
  return color;
}

}  // namespace pellory::palette
