#include "platform/ui/shape.h"

#include <algorithm>
#include <cstdio>

namespace pellory::ui {

std::string ShapeOutline::description() const {
  char buffer[64];
  std::string text;
  switch (kind) {
    case ShapeKind::Rectangle:
      text = "Rectangle";
      break;
    case ShapeKind::Circle:
      text = "Circle";
      break;
    case ShapeKind::Ellipse:
      text = "Ellipse";
      break;
    case ShapeKind::Capsule:
      text = "Capsule";
      break;
    case ShapeKind::RoundedRectangle:
      std::snprintf(buffer, sizeof buffer, "RoundedRectangle(%g, %s)", cornerRadius,
                    cornerStyle == CornerStyle::Continuous ? "continuous" : "circular");
      text = buffer;
      break;
  }
  if (trimFrom != 0 || trimTo != 1) {
    std::snprintf(buffer, sizeof buffer, " trim(%g…%g)", trimFrom, trimTo);
    text += buffer;
  }
  if (inset != 0) {
    std::snprintf(buffer, sizeof buffer, " inset(%g)", inset);
    text += buffer;
  }
  return text;
}

Shape Shape::trim(double from, double to) const {
  ShapeOutline outline = outline_;
  // Trimming a trimmed shape keeps the section of the section, as paths do.
  double span = outline_.trimTo - outline_.trimFrom;
  outline.trimFrom = outline_.trimFrom + span * std::clamp(from, 0.0, 1.0);
  outline.trimTo = outline_.trimFrom + span * std::clamp(to, 0.0, 1.0);
  return Shape(outline);
}

Shape Shape::inset(double amount) const {
  ShapeOutline outline = outline_;
  outline.inset += amount;
  return Shape(outline);
}

}  // namespace pellory::ui
