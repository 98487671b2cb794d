#pragma once

#include <string>
#include <variant>
#include <vector>

#include "platform/ui/color.h"
#include "platform/ui/geometry.h"

namespace pellory::ui {

// A gradient along the line from startPoint to endPoint of the filled box, colours evenly spaced.
struct LinearGradient {
  std::vector<Color> colors{};
  UnitPoint startPoint = UnitPoint::top();
  UnitPoint endPoint = UnitPoint::bottom();
  bool operator==(const LinearGradient&) const = default;
};

// The platform's translucent materials, approximated by a veil over what lies behind.
enum class Material : unsigned char { UltraThin, Thin, Regular, Thick, Glass };

// What fills or strokes a shape, draws a text or a symbol.
using ShapeStyle = std::variant<Color, LinearGradient, Material>;

std::string describe(const ShapeStyle& style);

}  // namespace pellory::ui
