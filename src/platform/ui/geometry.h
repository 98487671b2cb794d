#pragma once

#include <cstdint>
#include <limits>
#include <optional>
#include <string>

namespace pellory::ui {

// Lengths are in points; the renderer multiplies them by the display scale.
inline constexpr double kInfinity = std::numeric_limits<double>::infinity();

struct Point {
  double x = 0;
  double y = 0;
  bool operator==(const Point&) const = default;
};

struct Size {
  double width = 0;
  double height = 0;
  bool operator==(const Size&) const = default;
};

struct Rect {
  double x = 0;
  double y = 0;
  double width = 0;
  double height = 0;

  double minX() const { return x; }
  double minY() const { return y; }
  double maxX() const { return x + width; }
  double maxY() const { return y + height; }
  double midX() const { return x + width / 2; }
  double midY() const { return y + height / 2; }
  Size size() const { return {width, height}; }
  Point origin() const { return {x, y}; }
  // Edges count as inside on the top and leading side, outside on the bottom and trailing side, so
  // that two rectangles sharing an edge never both contain a point on it.
  bool contains(Point p) const { return p.x >= x && p.x < x + width && p.y >= y && p.y < y + height; }
  Rect insetBy(double dx, double dy) const { return {x + dx, y + dy, width - 2 * dx, height - 2 * dy}; }
  bool operator==(const Rect&) const = default;
};

// A size proposed by a parent to a child: an absent axis asks for the child's ideal size there;
// kInfinity asks for its largest, 0 for its smallest.
struct ProposedSize {
  std::optional<double> width;
  std::optional<double> height;
  static ProposedSize unspecified() { return {}; }
  bool operator==(const ProposedSize&) const = default;
};

enum class Edge : std::uint8_t {
  Top = 1,
  Leading = 2,
  Bottom = 4,
  Trailing = 8,
  Horizontal = 2 | 8,
  Vertical = 1 | 4,
  All = 15,
};
constexpr bool includes(Edge set, Edge edge) {
  return (static_cast<std::uint8_t>(set) & static_cast<std::uint8_t>(edge)) != 0;
}

struct EdgeInsets {
  double top = 0;
  double leading = 0;
  double bottom = 0;
  double trailing = 0;
  static EdgeInsets all(double length) { return {length, length, length, length}; }
  static EdgeInsets on(Edge edges, double length);
  bool operator==(const EdgeInsets&) const = default;
};

enum class HorizontalAlignment : std::uint8_t { Leading, Center, Trailing };
enum class VerticalAlignment : std::uint8_t { Top, Center, Bottom };

// Where a child sits inside a larger box (frames, stacks, overlays).
struct Alignment {
  HorizontalAlignment horizontal = HorizontalAlignment::Center;
  VerticalAlignment vertical = VerticalAlignment::Center;

  static constexpr Alignment center() { return {}; }
  static constexpr Alignment leading() { return {HorizontalAlignment::Leading, VerticalAlignment::Center}; }
  static constexpr Alignment trailing() { return {HorizontalAlignment::Trailing, VerticalAlignment::Center}; }
  static constexpr Alignment top() { return {HorizontalAlignment::Center, VerticalAlignment::Top}; }
  static constexpr Alignment bottom() { return {HorizontalAlignment::Center, VerticalAlignment::Bottom}; }
  static constexpr Alignment topLeading() { return {HorizontalAlignment::Leading, VerticalAlignment::Top}; }
  static constexpr Alignment topTrailing() { return {HorizontalAlignment::Trailing, VerticalAlignment::Top}; }
  static constexpr Alignment bottomLeading() {
    return {HorizontalAlignment::Leading, VerticalAlignment::Bottom};
  }
  static constexpr Alignment bottomTrailing() {
    return {HorizontalAlignment::Trailing, VerticalAlignment::Bottom};
  }
  bool operator==(const Alignment&) const = default;
};

// A point in a view's own box as fractions of its size: (0,0) top leading, (1,1) bottom trailing.
struct UnitPoint {
  double x = 0.5;
  double y = 0.5;
  static constexpr UnitPoint center() { return {0.5, 0.5}; }
  static constexpr UnitPoint top() { return {0.5, 0}; }
  static constexpr UnitPoint bottom() { return {0.5, 1}; }
  static constexpr UnitPoint leading() { return {0, 0.5}; }
  static constexpr UnitPoint trailing() { return {1, 0.5}; }
  static constexpr UnitPoint topLeading() { return {0, 0}; }
  static constexpr UnitPoint topTrailing() { return {1, 0}; }
  static constexpr UnitPoint bottomLeading() { return {0, 1}; }
  static constexpr UnitPoint bottomTrailing() { return {1, 1}; }
  bool operator==(const UnitPoint&) const = default;
};

struct Angle {
  double radians = 0;
  static Angle degrees(double value);
  double degreesValue() const;
  bool operator==(const Angle&) const = default;
};

// x' = a·x + c·y + tx, y' = b·x + d·y + ty (cairo's order).
struct AffineTransform {
  double a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;

  static AffineTransform identity() { return {}; }
  static AffineTransform translation(double x, double y) { return {1, 0, 0, 1, x, y}; }
  static AffineTransform scale(double x, double y) { return {x, 0, 0, y, 0, 0}; }
  static AffineTransform rotation(Angle angle);
  // This transform applied after `first`.
  AffineTransform after(const AffineTransform& first) const;
  // The same transform about `pivot` instead of the origin.
  AffineTransform about(Point pivot) const;
  std::optional<AffineTransform> inverted() const;
  Point apply(Point p) const { return {a * p.x + c * p.y + tx, b * p.x + d * p.y + ty}; }
  bool isIdentity() const { return *this == AffineTransform{}; }
  bool operator==(const AffineTransform&) const = default;
};

// The smallest upright rectangle holding `rect` drawn under `transform`.
Rect boundingBox(Rect rect, const AffineTransform& transform);
// Where the two overlap; empty (zero width or height) where they do not.
Rect intersection(Rect a, Rect b);

enum class Axis : std::uint8_t { Horizontal, Vertical };

// A length for people to read: at most two decimals, no trailing zeros ("12", "7.5", "0.33").
std::string formatLength(double value);
// A rectangle for people to read: "[12,8 60x22]".
std::string formatRect(const Rect& rect);

}  // namespace pellory::ui
