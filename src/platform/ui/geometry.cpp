#include "platform/ui/geometry.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>

namespace pellory::ui {

EdgeInsets EdgeInsets::on(Edge edges, double length) {
  return {includes(edges, Edge::Top) ? length : 0, includes(edges, Edge::Leading) ? length : 0,
          includes(edges, Edge::Bottom) ? length : 0, includes(edges, Edge::Trailing) ? length : 0};
}

Angle Angle::degrees(double value) {
  return {value * std::numbers::pi / 180};
}
double Angle::degreesValue() const {
  return radians * 180 / std::numbers::pi;
}

AffineTransform AffineTransform::rotation(Angle angle) {
  double c = std::cos(angle.radians);
  double s = std::sin(angle.radians);
  return {c, s, -s, c, 0, 0};
}

AffineTransform AffineTransform::after(const AffineTransform& first) const {
  // (this ∘ first)(p) = this(first(p))
  return {a * first.a + c * first.b, b * first.a + d * first.b,        a * first.c + c * first.d,
          b * first.c + d * first.d, a * first.tx + c * first.ty + tx, b * first.tx + d * first.ty + ty};
}

AffineTransform AffineTransform::about(Point pivot) const {
  return translation(pivot.x, pivot.y).after(*this).after(translation(-pivot.x, -pivot.y));
}

std::optional<AffineTransform> AffineTransform::inverted() const {
  double determinant = a * d - b * c;
  if (std::abs(determinant) < 1e-12) return std::nullopt;
  double ia = d / determinant, ib = -b / determinant, ic = -c / determinant, id = a / determinant;
  return AffineTransform{ia, ib, ic, id, -(ia * tx + ic * ty), -(ib * tx + id * ty)};
}

Rect boundingBox(Rect r, const AffineTransform& transform) {
  const Point corners[] = {transform.apply({r.minX(), r.minY()}), transform.apply({r.maxX(), r.minY()}),
                           transform.apply({r.minX(), r.maxY()}), transform.apply({r.maxX(), r.maxY()})};
  double minX = corners[0].x, maxX = corners[0].x, minY = corners[0].y, maxY = corners[0].y;
  for (const auto& p : corners) {
    minX = std::min(minX, p.x);
    maxX = std::max(maxX, p.x);
    minY = std::min(minY, p.y);
    maxY = std::max(maxY, p.y);
  }
  return {minX, minY, maxX - minX, maxY - minY};
}

Rect intersection(Rect a, Rect b) {
  const double x = std::max(a.x, b.x), y = std::max(a.y, b.y);
  return {x, y, std::max(0.0, std::min(a.maxX(), b.maxX()) - x),
          std::max(0.0, std::min(a.maxY(), b.maxY()) - y)};
}

std::string formatLength(double value) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%.2f", value);
  std::string text = buffer;
  while (text.back() == '0') text.pop_back();
  if (text.back() == '.') text.pop_back();
  return text == "-0" ? "0" : text;
}

std::string formatRect(const Rect& r) {
  return "[" + formatLength(r.x) + "," + formatLength(r.y) + " " + formatLength(r.width) + "x" +
         formatLength(r.height) + "]";
}

}  // namespace pellory::ui
