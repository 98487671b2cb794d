#include "platform/ui/hit_test.h"

#include <algorithm>
#include <cmath>

namespace pellory::ui {
namespace {

bool insideRoundedRect(Rect r, double radius, Point p) {
  if (!r.contains(p)) return false;
  radius = std::clamp(radius, 0.0, std::min(r.width, r.height) / 2);
  double cx = std::clamp(p.x, r.x + radius, r.maxX() - radius);
  double cy = std::clamp(p.y, r.y + radius, r.maxY() - radius);
  return std::hypot(p.x - cx, p.y - cy) <= radius;
}

bool contains(const ShapeGeometry& geometry, Point p) {
  const ShapeOutline& shape = geometry.shape;
  Rect r = geometry.rect.insetBy(shape.inset, shape.inset);
  switch (shape.kind) {
    case ShapeKind::Rectangle:
      return r.contains(p);
    case ShapeKind::Circle: {
      double radius = std::min(r.width, r.height) / 2;
      return std::hypot(p.x - r.midX(), p.y - r.midY()) <= radius;
    }
    case ShapeKind::Ellipse: {
      if (r.width <= 0 || r.height <= 0) return false;
      double dx = (p.x - r.midX()) / (r.width / 2), dy = (p.y - r.midY()) / (r.height / 2);
      return dx * dx + dy * dy <= 1;
    }
    case ShapeKind::Capsule:
      return insideRoundedRect(r, std::min(r.width, r.height) / 2, p);
    case ShapeKind::RoundedRectangle:
      return insideRoundedRect(r, shape.cornerRadius, p);
  }
  return false;
}

bool hasHandler(const LayoutNode& node) {
  return static_cast<bool>(node.action.perform) || static_cast<bool>(node.textInput);
}

}  // namespace

std::optional<HitTestResult> hitTest(const LayoutRecord& record, Point point) {
  std::vector<int> candidates;
  for (std::size_t i = 0; i < record.nodes.size(); ++i) {
    const auto& node = record.nodes[i];
    // Fully transparent views let taps through; any opacity above zero keeps them.
    if (node.hitShape && node.hitTestable && node.opacity > 0) candidates.push_back(static_cast<int>(i));
  }
  std::stable_sort(candidates.begin(), candidates.end(), [&](int a, int b) {
    return record.nodes[static_cast<std::size_t>(a)].paintOrder >
           record.nodes[static_cast<std::size_t>(b)].paintOrder;
  });
  for (int index : candidates) {
    const auto& node = record.nodes[static_cast<std::size_t>(index)];
    auto inverse = node.transform.inverted();
    if (node.clip && !node.clip->contains(point)) continue;
    if (!inverse || !contains(*node.hitShape, inverse->apply(point))) continue;
    HitTestResult result{index, -1};
    for (int at = index; at >= 0; at = record.nodes[static_cast<std::size_t>(at)].parent) {
      if (hasHandler(record.nodes[static_cast<std::size_t>(at)])) {
        result.handler = at;
        break;
      }
    }
    return result;
  }
  return std::nullopt;
}

bool tap(const LayoutRecord& record, Point point) {
  auto hit = hitTest(record, point);
  if (!hit || hit->handler < 0) return false;
  const auto& handler = record.nodes[static_cast<std::size_t>(hit->handler)];
  if (!handler.action.perform) return false;
  handler.action();
  return true;
}

bool submitText(const LayoutRecord& record, Point point, const std::string& text) {
  auto hit = hitTest(record, point);
  if (!hit || hit->handler < 0) return false;
  const auto& handler = record.nodes[static_cast<std::size_t>(hit->handler)];
  if (!handler.textInput) return false;
  handler.textInput(text);
  return true;
}

}  // namespace pellory::ui
