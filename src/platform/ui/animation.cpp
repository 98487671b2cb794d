#include "platform/ui/animation.h"

#include <cstdio>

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

}  // namespace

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
