#pragma once

#include "platform/ui/color.h"

namespace pellory::palette {

// The shared named colours of the item views. Each is created on first use and kept for the life
// of the process; safe to read from any thread.
class ColorDictionary {
 public:
  ColorDictionary() = delete;
  // "TransparentGrayBackground": the indicator of an item not done today.
  static const ui::Color& transparentGrayBackground();
  // "WhiteInvertable": the base layer of the card background.
  static const ui::Color& whiteInvertable();
};

}  // namespace pellory::palette
