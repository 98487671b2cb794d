#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ui/geometry.h"

namespace pellory::ui {

// An animation curve with its parameters, as declared on a view. Still renders draw the end state;
// an interactive host reads the parameters to interpolate.
struct Animation {
  enum class Curve : unsigned char { Default, Linear, EaseIn, EaseOut, EaseInOut, Spring };
  Curve curve = Curve::Default;
  double duration = 0.35;  // curves other than springs
  double response = 0.55;  // springs
  double dampingFraction = 1.0;
  double blendDuration = 0;
  // Repetition: absent = once; 0 = forever.
  std::optional<int> repeatCount{};
  bool autoreverses = false;

  // The platform default: a critically damped spring of response 0.55 s.
  static Animation defaultAnimation() { return {}; }
  static Animation linear(double duration = 0.35);
  static Animation easeIn(double duration = 0.35);
  static Animation easeOut(double duration = 0.35);
  static Animation easeInOut(double duration = 0.35);
  static Animation spring(double response = 0.5, double dampingFraction = 0.825, double blendDuration = 0);
  Animation repeatForever(bool autoreverses = true) const;
  Animation repeated(int count, bool autoreverses = true) const;

  // The fraction (0 at the start, 1 at the target) of the change shown `elapsed` seconds after it
  // began: cubic Bézier curves for the eases, a unit-mass spring for springs (it may overshoot),
  // passes repeated and, with autoreverse, every second pass run backwards. After the last pass
  // it is 1: the view shows the target value.
  double fraction(double elapsed) const;
  // When the animation is logically complete: the duration (a spring's response) times the passes;
  // infinite when it repeats forever.
  double logicalDuration() const;

  // "spring(response: 0.5, dampingFraction: 0.45, blendDuration: 0.5)", "easeOut(0.25)", with
  // " repeatForever(autoreverses)" or " repeatCount(1, autoreverses)" after it.
  std::string description() const;
  // The animation a description names; nothing when the text is not one that description() writes.
  static std::optional<Animation> fromDescription(std::string_view text);
  bool operator==(const Animation&) const = default;
};

// How a view enters and leaves, as declared on it.
struct Transition {
  enum class Kind : unsigned char { Identity, Opacity, Scale, Move };
  struct Part {
    Kind kind = Kind::Identity;
    double scale = 0;                        // Scale: the size it grows from
    UnitPoint anchor = UnitPoint::center();  // Scale
    Edge edge = Edge::Bottom;                // Move
    bool operator==(const Part&) const = default;
  };
  std::vector<Part> parts{};

  static Transition identity() { return {}; }
  static Transition opacity();
  static Transition scale(double from = 0, UnitPoint anchor = UnitPoint::center());
  static Transition move(Edge edge);
  Transition combined(const Transition& other) const;
  // "opacity+scale(0.2, bottomTrailing)".
  std::string description() const;
  // The transition a description names; nothing when the text is not one that description() writes.
  static std::optional<Transition> fromDescription(std::string_view text);
  bool operator==(const Transition&) const = default;
};

// How a text's content changes in place.
struct ContentTransition {
  enum class Kind : unsigned char { Identity, Opacity, NumericText };
  Kind kind = Kind::Identity;
  bool countsDown = false;
  static ContentTransition numericText(bool countsDown = false) { return {Kind::NumericText, countsDown}; }
  std::string description() const;
  bool operator==(const ContentTransition&) const = default;
};

// A symbol effect such as the indefinite bounce.
struct SymbolEffect {
  enum class Kind : unsigned char { Bounce, Pulse };
  Kind kind = Kind::Bounce;
  bool repeating = false;
  static SymbolEffect bounce(bool repeating = false) { return {Kind::Bounce, repeating}; }
  std::string description() const;
  bool operator==(const SymbolEffect&) const = default;
};

}  // namespace pellory::ui
