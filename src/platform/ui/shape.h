#pragma once

#include <string>
#include <vector>

#include "platform/ui/geometry.h"
#include "platform/ui/shape_style.h"
#include "platform/ui/view.h"

namespace pellory::ui {

enum class LineCap : unsigned char { Butt, Round, Square };
enum class LineJoin : unsigned char { Miter, Round, Bevel };

struct StrokeStyle {
  double lineWidth = 1;
  LineCap lineCap = LineCap::Butt;
  LineJoin lineJoin = LineJoin::Miter;
  double miterLimit = 10;
  std::vector<double> dash{};
  double dashPhase = 0;
  bool operator==(const StrokeStyle&) const = default;
};

enum class ShapeKind : unsigned char { Rectangle, Circle, Ellipse, Capsule, RoundedRectangle };
enum class CornerStyle : unsigned char { Circular, Continuous };

// The outline of a shape as a plain value: its kind, corner radius, the trimmed fraction of its
// path and an inset.
struct ShapeOutline {
  ShapeKind kind = ShapeKind::Rectangle;
  double cornerRadius = 0;
  CornerStyle cornerStyle = CornerStyle::Circular;
  double trimFrom = 0;
  double trimTo = 1;
  double inset = 0;
  // "Circle", "RoundedRectangle(12, continuous)", with " trim(0.1…0.9)" when trimmed.
  std::string description() const;
  bool operator==(const ShapeOutline&) const = default;
};

// A shape: a view that fills the space it is offered with the foreground style, and the argument
// of clipShape and contentShape. Its own modifiers keep it a shape; fill and stroke make a view.
class Shape : public View {
 public:
  explicit Shape(ShapeOutline outline);

  // The section of the outline between two fractions of its length from the path's start
  // (3 o'clock for circles and ellipses, running clockwise on screen).
  Shape trim(double from, double to) const;
  Shape inset(double amount) const;

  // Filled; or its outline stroked along the path (half the line outside the frame); or stroked
  // inside its frame (strokeBorder).
  View fill(const ShapeStyle& style) const;
  View stroke(const ShapeStyle& style, const StrokeStyle& strokeStyle = {}) const;
  View stroke(const ShapeStyle& style, double lineWidth) const;
  View strokeBorder(const ShapeStyle& style, double lineWidth = 1) const;

  const ShapeOutline& outline() const { return outline_; }

 private:
  ShapeOutline outline_;
};

inline Shape Rectangle() {
  return Shape({ShapeKind::Rectangle});
}
inline Shape Circle() {
  return Shape({ShapeKind::Circle});
}
inline Shape Ellipse() {
  return Shape({ShapeKind::Ellipse});
}
inline Shape Capsule() {
  return Shape({ShapeKind::Capsule});
}
inline Shape RoundedRectangle(double cornerRadius, CornerStyle style = CornerStyle::Circular) {
  return Shape({ShapeKind::RoundedRectangle, cornerRadius, style});
}

}  // namespace pellory::ui
