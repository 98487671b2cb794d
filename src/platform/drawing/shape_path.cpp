#include "platform/drawing/shape_path.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

namespace pellory::drawing {
namespace {

// Rounded corners. Circular corners are quarter circles. Continuous corners start 1.528 × the
// radius before the corner and bend with a curvature that grows from zero, like the platform's
// smoothed corners; their midpoint lies where a circular corner's would.
void roundedRectangle(cairo_t* cr, ui::Rect r, double radius, ui::CornerStyle style) {
  double half = std::min(r.width, r.height) / 2;
  if (style == ui::CornerStyle::Circular || radius <= 0) {
    radius = std::clamp(radius, 0.0, half);
    double pi = std::numbers::pi;
    cairo_new_sub_path(cr);
    cairo_move_to(cr, r.maxX(), r.y + radius);
    cairo_arc(cr, r.maxX() - radius, r.maxY() - radius, radius, 0, pi / 2);
    cairo_arc(cr, r.x + radius, r.maxY() - radius, radius, pi / 2, pi);
    cairo_arc(cr, r.x + radius, r.y + radius, radius, pi, 3 * pi / 2);
    cairo_arc(cr, r.maxX() - radius, r.y + radius, radius, 3 * pi / 2, 2 * pi);
    cairo_close_path(cr);
    return;
  }
  double extent = std::min(radius * 1.528, half);
  double control = extent * (0.272 / 1.528);
  // Start on the trailing edge, as the circular outline does, and run clockwise.
  cairo_new_sub_path(cr);
  cairo_move_to(cr, r.maxX(), r.y + extent);
  cairo_line_to(cr, r.maxX(), r.maxY() - extent);
  cairo_curve_to(cr, r.maxX(), r.maxY() - control, r.maxX() - control, r.maxY(), r.maxX() - extent, r.maxY());
  cairo_line_to(cr, r.x + extent, r.maxY());
  cairo_curve_to(cr, r.x + control, r.maxY(), r.x, r.maxY() - control, r.x, r.maxY() - extent);
  cairo_line_to(cr, r.x, r.y + extent);
  cairo_curve_to(cr, r.x, r.y + control, r.x + control, r.y, r.x + extent, r.y);
  cairo_line_to(cr, r.maxX() - extent, r.y);
  cairo_curve_to(cr, r.maxX() - control, r.y, r.maxX(), r.y + control, r.maxX(), r.y + extent);
  cairo_close_path(cr);
}

void fullPath(cairo_t* cr, const ui::ShapeOutline& shape, ui::Rect r) {
  switch (shape.kind) {
    case ui::ShapeKind::Rectangle:
      // From the top-trailing corner's lower neighbour, clockwise: the same start as rounded shapes.
      cairo_new_sub_path(cr);
      cairo_move_to(cr, r.maxX(), r.y);
      cairo_line_to(cr, r.maxX(), r.maxY());
      cairo_line_to(cr, r.x, r.maxY());
      cairo_line_to(cr, r.x, r.y);
      cairo_close_path(cr);
      break;
    case ui::ShapeKind::Circle: {
      double radius = std::max(0.0, std::min(r.width, r.height) / 2);
      cairo_new_sub_path(cr);
      cairo_arc(cr, r.midX(), r.midY(), radius, 0, 2 * std::numbers::pi);
      cairo_close_path(cr);
      break;
    }
    case ui::ShapeKind::Ellipse: {
      if (r.width <= 0 || r.height <= 0) break;
      cairo_save(cr);
      cairo_translate(cr, r.midX(), r.midY());
      cairo_scale(cr, r.width / 2, r.height / 2);
      cairo_new_sub_path(cr);
      cairo_arc(cr, 0, 0, 1, 0, 2 * std::numbers::pi);
      cairo_close_path(cr);
      cairo_restore(cr);
      break;
    }
    case ui::ShapeKind::Capsule:
      roundedRectangle(cr, r, std::min(r.width, r.height) / 2, ui::CornerStyle::Circular);
      break;
    case ui::ShapeKind::RoundedRectangle:
      roundedRectangle(cr, r, shape.cornerRadius, shape.cornerStyle);
      break;
  }
}

struct FlatPoint {
  double x, y;
};

// Keeps the part of the (flattened) outline between two fractions of its length.
void trimCurrentPath(cairo_t* cr, double from, double to) {
  cairo_path_t* flat = cairo_copy_path_flat(cr);
  std::vector<FlatPoint> points;
  for (int i = 0; i < flat->num_data; i += flat->data[i].header.length) {
    const auto& header = flat->data[i].header;
    if (header.type == CAIRO_PATH_MOVE_TO || header.type == CAIRO_PATH_LINE_TO) {
      points.push_back({flat->data[i + 1].point.x, flat->data[i + 1].point.y});
    } else if (header.type == CAIRO_PATH_CLOSE_PATH && !points.empty()) {
      points.push_back(points.front());
    }
  }
  cairo_path_destroy(flat);
  cairo_new_path(cr);
  if (points.size() < 2 || to <= from) return;
  double total = 0;
  for (std::size_t i = 1; i < points.size(); ++i) {
    total += std::hypot(points[i].x - points[i - 1].x, points[i].y - points[i - 1].y);
  }
  double start = from * total, end = to * total, walked = 0;
  bool drawing = false;
  for (std::size_t i = 1; i < points.size(); ++i) {
    FlatPoint a = points[i - 1], b = points[i];
    double length = std::hypot(b.x - a.x, b.y - a.y);
    if (length <= 0) continue;
    double segmentStart = walked, segmentEnd = walked + length;
    walked = segmentEnd;
    if (segmentEnd < start || segmentStart > end) continue;
    auto at = [&](double distance) {
      double t = std::clamp((distance - segmentStart) / length, 0.0, 1.0);
      return FlatPoint{a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t};
    };
    if (!drawing) {
      FlatPoint first = at(std::max(start, segmentStart));
      cairo_move_to(cr, first.x, first.y);
      drawing = true;
    }
    FlatPoint last = at(std::min(end, segmentEnd));
    cairo_line_to(cr, last.x, last.y);
  }
}

}  // namespace

void appendShapePath(cairo_t* cr, const ui::ShapeGeometry& geometry, double extraInset) {
  const ui::ShapeOutline& shape = geometry.shape;
  double inset = shape.inset + extraInset;
  ui::Rect r = geometry.rect.insetBy(inset, inset);
  r.width = std::max(0.0, r.width);
  r.height = std::max(0.0, r.height);
  cairo_new_path(cr);
  fullPath(cr, shape, r);
  if (shape.trimFrom > 0 || shape.trimTo < 1) {
    // Flatten finely enough for smooth arcs at any scale.
    double tolerance = cairo_get_tolerance(cr);
    cairo_set_tolerance(cr, 0.01);
    trimCurrentPath(cr, shape.trimFrom, shape.trimTo);
    cairo_set_tolerance(cr, tolerance);
  }
}

}  // namespace pellory::drawing
