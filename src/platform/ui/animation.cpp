#include "platform/ui/animation.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <numbers>

namespace pellory::ui {
namespace {

std::string number(double value) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%g", value);
  return buffer;
}

Animation withCurve(Animation::Curve kind, double duration) {
  Animation animation;
  animation.curve = kind;
  animation.duration = duration;
  return animation;
}

const char* anchorName(UnitPoint anchor) {
  struct Named {
    UnitPoint point;
    const char* name;
  };
  static constexpr Named names[] = {
      {UnitPoint::center(), "center"},
      {UnitPoint::top(), "top"},
      {UnitPoint::bottom(), "bottom"},
      {UnitPoint::leading(), "leading"},
      {UnitPoint::trailing(), "trailing"},
      {UnitPoint::topLeading(), "topLeading"},
      {UnitPoint::topTrailing(), "topTrailing"},
      {UnitPoint::bottomLeading(), "bottomLeading"},
      {UnitPoint::bottomTrailing(), "bottomTrailing"},
  };
  for (const auto& named : names) {
    if (named.point == anchor) return named.name;
  }
  return "custom";
}

const char* edgeName(Edge edge) {
  switch (edge) {
    case Edge::Top:
      return "top";
    case Edge::Leading:
      return "leading";
    case Edge::Bottom:
      return "bottom";
    case Edge::Trailing:
      return "trailing";
    default:
      return "edges";
  }
}

// y of the cubic Bézier easing (0,0)(x1,y1)(x2,y2)(1,1) where its x equals `x`.
double bezierEase(double x1, double y1, double x2, double y2, double x) {
  auto at = [](double a, double b, double t) {
    double u = 1 - t;
    return 3 * u * u * t * a + 3 * u * t * t * b + t * t * t;
  };
  double low = 0, high = 1;
  for (int i = 0; i < 60; ++i) {  // x(t) rises monotonically for easing curves
    double middle = (low + high) / 2;
    (at(x1, x2, middle) < x ? low : high) = middle;
  }
  return at(y1, y2, (low + high) / 2);
}

// A unit mass from 0 towards 1 on a spring of stiffness (2π/response)², capped at 45000, with
// damping 4π·ζ/response, starting at rest.
double springPosition(double response, double damping, double t) {
  if (response <= 0) return 1;
  double stiffness = std::min(std::pow(2 * std::numbers::pi / response, 2), 45000.0);
  double omega = std::sqrt(stiffness);
  double zeta = std::max(0.0, damping * (2 * std::numbers::pi / response) / omega);
  if (zeta < 1) {
    double damped = omega * std::sqrt(1 - zeta * zeta);
    double envelope = std::exp(-zeta * omega * t);
    return 1 - envelope * (std::cos(damped * t) + zeta * omega / damped * std::sin(damped * t));
  }
  if (zeta == 1) return 1 - std::exp(-omega * t) * (1 + omega * t);
  double root = omega * std::sqrt(zeta * zeta - 1);
  double r1 = -zeta * omega + root, r2 = -zeta * omega - root;
  return 1 - (r2 * std::exp(r1 * t) - r1 * std::exp(r2 * t)) / (r2 - r1);
}

}  // namespace

double Animation::logicalDuration() const {
  double pass = curve == Curve::Spring || curve == Curve::Default ? response : duration;
  if (!repeatCount) return pass;
  if (*repeatCount == 0) return std::numeric_limits<double>::infinity();
  return pass * *repeatCount;
}

double Animation::fraction(double elapsed) const {
  bool spring = curve == Curve::Spring || curve == Curve::Default;
  double pass = spring ? response : duration;
  if (pass <= 0) return 1;
  elapsed = std::max(0.0, elapsed);
  int passes = repeatCount ? *repeatCount : 1;
  double index = std::floor(elapsed / pass);
  // Once the last pass is over the view shows the target value, as the model holds it.
  if (passes > 0 && index >= passes) return 1;
  double within = elapsed - index * pass;
  bool backwards = autoreverses && static_cast<long long>(index) % 2 == 1;
  double progress;
  if (spring) {
    progress = springPosition(response, dampingFraction, within);
  } else {
    double x = within / pass;
    switch (curve) {
      case Curve::EaseIn:
        progress = bezierEase(0.42, 0, 1, 1, x);
        break;
      case Curve::EaseOut:
        progress = bezierEase(0, 0, 0.58, 1, x);
        break;
      case Curve::EaseInOut:
        progress = bezierEase(0.42, 0, 0.58, 1, x);
        break;
      default:
        progress = x;
        break;
    }
  }
  return backwards ? 1 - progress : progress;
}

Animation Animation::linear(double duration) {
  return withCurve(Curve::Linear, duration);
}
Animation Animation::easeIn(double duration) {
  return withCurve(Curve::EaseIn, duration);
}
Animation Animation::easeOut(double duration) {
  return withCurve(Curve::EaseOut, duration);
}
Animation Animation::easeInOut(double duration) {
  return withCurve(Curve::EaseInOut, duration);
}

Animation Animation::spring(double response, double dampingFraction, double blendDuration) {
  Animation animation;
  animation.curve = Curve::Spring;
  animation.response = response;
  animation.dampingFraction = dampingFraction;
  animation.blendDuration = blendDuration;
  return animation;
}

Animation Animation::repeatForever(bool reverses) const {
  Animation animation = *this;
  animation.repeatCount = 0;
  animation.autoreverses = reverses;
  return animation;
}

Animation Animation::repeated(int count, bool reverses) const {
  Animation animation = *this;
  animation.repeatCount = count;
  animation.autoreverses = reverses;
  return animation;
}

std::string Animation::description() const {
  std::string text;
  switch (curve) {
    case Curve::Default:
      text = "default";
      break;
    case Curve::Linear:
      text = "linear(" + number(duration) + ")";
      break;
    case Curve::EaseIn:
      text = "easeIn(" + number(duration) + ")";
      break;
    case Curve::EaseOut:
      text = "easeOut(" + number(duration) + ")";
      break;
    case Curve::EaseInOut:
      text = "easeInOut(" + number(duration) + ")";
      break;
    case Curve::Spring:
      text = "spring(response: " + number(response) + ", dampingFraction: " + number(dampingFraction) +
             ", blendDuration: " + number(blendDuration) + ")";
      break;
  }
  if (repeatCount) {
    text += *repeatCount == 0 ? " repeatForever(" : " repeatCount(" + std::to_string(*repeatCount) + ", ";
    text += autoreverses ? "autoreverses)" : "no reverse)";
  }
  return text;
}

Transition Transition::opacity() {
  return {{Part{Kind::Opacity}}};
}

Transition Transition::scale(double from, UnitPoint anchor) {
  Part part{Kind::Scale};
  part.scale = from;
  part.anchor = anchor;
  return {{part}};
}

Transition Transition::move(Edge edge) {
  Part part{Kind::Move};
  part.edge = edge;
  return {{part}};
}

Transition Transition::combined(const Transition& other) const {
  Transition transition = *this;
  transition.parts.insert(transition.parts.end(), other.parts.begin(), other.parts.end());
  return transition;
}

std::string Transition::description() const {
  if (parts.empty()) return "identity";
  std::string text;
  for (const auto& part : parts) {
    if (!text.empty()) text += "+";
    switch (part.kind) {
      case Kind::Identity:
        text += "identity";
        break;
      case Kind::Opacity:
        text += "opacity";
        break;
      case Kind::Scale:
        text += "scale(" + number(part.scale) + ", " + anchorName(part.anchor) + ")";
        break;
      case Kind::Move:
        text += std::string("move(") + edgeName(part.edge) + ")";
        break;
    }
  }
  return text;
}

std::string ContentTransition::description() const {
  switch (kind) {
    case Kind::Identity:
      return "identity";
    case Kind::Opacity:
      return "opacity";
    case Kind::NumericText:
      return countsDown ? "numericText(countsDown)" : "numericText";
  }
  return "?";
}

std::string SymbolEffect::description() const {
  std::string text = kind == Kind::Bounce ? "bounce" : "pulse";
  return repeating ? text + " repeating" : text;
}

}  // namespace pellory::ui
