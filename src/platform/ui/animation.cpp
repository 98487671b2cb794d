#include "platform/ui/animation.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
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

// A number written by number(), the whole text; nothing otherwise.
std::optional<double> readNumber(std::string_view text) {
  if (text.empty() || text.size() > 31) return std::nullopt;
  const std::string copy(text);
  char* end = nullptr;
  const double value = std::strtod(copy.c_str(), &end);
  if (end != copy.c_str() + copy.size() || !std::isfinite(value)) return std::nullopt;
  return value;
}

// The text between "NAME(" and the closing ")" when the text is exactly that call.
std::optional<std::string_view> callArguments(std::string_view text, std::string_view name) {
  if (!text.starts_with(name) || text.size() < name.size() + 2 || text[name.size()] != '(' ||
      !text.ends_with(')')) {
    return std::nullopt;
  }
  return text.substr(name.size() + 1, text.size() - name.size() - 2);
}

// The arguments of a call split at ", ".
std::vector<std::string_view> splitArguments(std::string_view arguments) {
  std::vector<std::string_view> parts;
  for (std::size_t comma; (comma = arguments.find(", ")) != std::string_view::npos;) {
    parts.push_back(arguments.substr(0, comma));
    arguments.remove_prefix(comma + 2);
  }
  parts.push_back(arguments);
  return parts;
}

// "label: number".
std::optional<double> labelled(std::string_view text, std::string_view label) {
  if (!text.starts_with(label) || !text.substr(label.size()).starts_with(": ")) return std::nullopt;
  return readNumber(text.substr(label.size() + 2));
}

std::optional<Animation> curveFromDescription(std::string_view text) {
  if (text == "default") return Animation::defaultAnimation();
  struct Eased {
    std::string_view name;
    Animation (*make)(double);
  };
  for (const Eased& eased :
       {Eased{"linear", &Animation::linear}, Eased{"easeIn", &Animation::easeIn},
        Eased{"easeOut", &Animation::easeOut}, Eased{"easeInOut", &Animation::easeInOut}}) {
    const auto arguments = callArguments(text, eased.name);
    if (!arguments) continue;
    const auto duration = readNumber(*arguments);
    if (!duration) return std::nullopt;
    return eased.make(*duration);
  }
  const auto arguments = callArguments(text, "spring");
  if (!arguments) return std::nullopt;
  const std::vector<std::string_view> parts = splitArguments(*arguments);
  if (parts.size() != 3) return std::nullopt;
  const auto response = labelled(parts[0], "response");
  const auto damping = labelled(parts[1], "dampingFraction");
  const auto blend = labelled(parts[2], "blendDuration");
  if (!response || !damping || !blend) return std::nullopt;
  return Animation::spring(*response, *damping, *blend);
}

std::optional<Transition::Part> transitionPartFromDescription(std::string_view text) {
  using Kind = Transition::Kind;
  if (text == "identity") return Transition::Part{Kind::Identity};
  if (text == "opacity") return Transition::Part{Kind::Opacity};
  if (const auto arguments = callArguments(text, "scale")) {
    const std::vector<std::string_view> parts = splitArguments(*arguments);
    const auto from = parts.size() == 2 ? readNumber(parts[0]) : std::nullopt;
    if (!from) return std::nullopt;
    for (const UnitPoint anchor :
         {UnitPoint::center(), UnitPoint::top(), UnitPoint::bottom(), UnitPoint::leading(),
          UnitPoint::trailing(), UnitPoint::topLeading(), UnitPoint::topTrailing(),
          UnitPoint::bottomLeading(), UnitPoint::bottomTrailing()}) {
      if (parts[1] == anchorName(anchor)) return Transition::scale(*from, anchor).parts.front();
    }
    return std::nullopt;
  }
  if (const auto arguments = callArguments(text, "move")) {
    for (const Edge edge : {Edge::Top, Edge::Leading, Edge::Bottom, Edge::Trailing}) {
      if (*arguments == edgeName(edge)) return Transition::move(edge).parts.front();
    }
  }
  return std::nullopt;
}

}  // namespace

std::optional<Animation> Animation::fromDescription(std::string_view text) {
  std::optional<int> repeatCount;
  bool autoreverses = false;
  if (const auto repeat = text.find(" repeat"); repeat != std::string_view::npos) {
    const std::string_view suffix = text.substr(repeat + 1);
    text = text.substr(0, repeat);
    const auto reverses = [&](std::string_view how) -> std::optional<bool> {
      if (how == "autoreverses") return true;
      if (how == "no reverse") return false;
      return std::nullopt;
    };
    std::optional<bool> reversing;
    if (const auto forever = callArguments(suffix, "repeatForever")) {
      repeatCount = 0;
      reversing = reverses(*forever);
    } else if (const auto counted = callArguments(suffix, "repeatCount")) {
      const std::vector<std::string_view> parts = splitArguments(*counted);
      const auto count = parts.size() == 2 ? readNumber(parts[0]) : std::nullopt;
      if (!count || *count < 1 || *count != std::floor(*count) || *count > 1e6) return std::nullopt;
      repeatCount = static_cast<int>(*count);
      reversing = reverses(parts[1]);
    }
    if (!reversing) return std::nullopt;
    autoreverses = *reversing;
  }
  std::optional<Animation> animation = curveFromDescription(text);
  if (!animation || !repeatCount) return animation;
  return *repeatCount == 0 ? animation->repeatForever(autoreverses)
                           : animation->repeated(*repeatCount, autoreverses);
}

std::optional<Transition> Transition::fromDescription(std::string_view text) {
  if (text == "identity") return Transition::identity();
  Transition transition;
  for (std::size_t plus; !text.empty();) {
    plus = text.find('+');
    const auto part = transitionPartFromDescription(text.substr(0, plus));
    if (!part) return std::nullopt;
    transition.parts.push_back(*part);
    text = plus == std::string_view::npos ? std::string_view() : text.substr(plus + 1);
    if (plus != std::string_view::npos && text.empty()) return std::nullopt;
  }
  if (transition.parts.empty()) return std::nullopt;
  return transition;
}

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
