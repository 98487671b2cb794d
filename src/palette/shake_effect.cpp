#include "palette/shake_effect.h"

#include <cmath>
#include <cstdio>
#include <numbers>

namespace pellory::palette {

ui::AffineTransform ShakeEffect::effectValue(ui::Size) const {
  return ui::AffineTransform::translation(
      amount * std::sin(shakesPerUnit * std::numbers::pi * animatableData), 0);
}

std::string ShakeEffect::description() const {
  char buffer[96];
  std::snprintf(buffer, sizeof buffer, "ShakeEffect(amount: %g, shakesPerUnit: %g, animatableData: %g)",
                amount, shakesPerUnit, animatableData);
  return buffer;
}

}  // namespace pellory::palette
