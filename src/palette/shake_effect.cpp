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

std::optional<ShakeEffect> ShakeEffect::fromDescription(std::string_view text) {
  if (text.size() > 200) return std::nullopt;
  const std::string copy(text);
  double amount = 0, shakesPerUnit = 0, animatableData = 0;
  int consumed = -1;
  if (std::sscanf(copy.c_str(), "ShakeEffect(amount: %lf, shakesPerUnit: %lf, animatableData: %lf)%n",
                  &amount, &shakesPerUnit, &animatableData, &consumed) != 3 ||
      consumed != static_cast<int>(copy.size()) || !std::isfinite(amount) || !std::isfinite(shakesPerUnit) ||
      !std::isfinite(animatableData)) {
    return std::nullopt;
  }
  ShakeEffect effect(animatableData);
  effect.amount = amount;
  effect.shakesPerUnit = shakesPerUnit;
  return effect;
}

}  // namespace pellory::palette
