#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/ui/view.h"

namespace pellory::palette {

// The horizontal shake of rows and buttons: a translation of amount × sin(shakesPerUnit × π × t)
// points for the animated value t, with no vertical part; layout is untouched. Animating t from
// one whole number to the next shakes the view left and right and leaves it where it started.
struct ShakeEffect final : ui::GeometryEffect {
  double amount = 5;
  double shakesPerUnit = 3;
  double animatableData = 0;

  explicit ShakeEffect(double animatableData) : animatableData(animatableData) {}

  ui::AffineTransform effectValue(ui::Size size) const override;
  std::string description() const override;
  // The effect a description names (for hosts that play a recorded layout); nothing when the text is
  // not one that description() writes.
  static std::optional<ShakeEffect> fromDescription(std::string_view text);
};

}  // namespace pellory::palette
