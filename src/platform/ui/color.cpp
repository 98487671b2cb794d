#include "platform/ui/color.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "platform/ui/environment.h"

namespace pellory::ui {
namespace {

RGBA bytes(int r, int g, int b, double alpha = 1) {
  return {r / 255.0, g / 255.0, b / 255.0, alpha};
}

// One table for every device: the platform's current system colours, light and dark. The watch
// draws in the dark appearance.
RGBA systemValue(SystemColor which, ColorScheme scheme) {
  bool dark = scheme == ColorScheme::Dark;
  switch (which) {
    case SystemColor::Clear:
      return RGBA::clear();
    case SystemColor::Black:
      return bytes(0, 0, 0);
    case SystemColor::White:
      return bytes(255, 255, 255);
    case SystemColor::Gray:
      return bytes(142, 142, 147);
    case SystemColor::Red:
      return dark ? bytes(255, 66, 69) : bytes(255, 56, 60);
    case SystemColor::Pink:
      return dark ? bytes(255, 55, 95) : bytes(255, 45, 85);
    case SystemColor::Indigo:
      return dark ? bytes(109, 124, 255) : bytes(97, 85, 245);
    case SystemColor::Primary:
      return dark ? bytes(255, 255, 255) : bytes(0, 0, 0);
    case SystemColor::Secondary:
      return dark ? bytes(235, 235, 245, 0.6) : bytes(60, 60, 67, 0.6);
  }
  return RGBA::clear();
}

const char* systemName(SystemColor which) {
  switch (which) {
    case SystemColor::Clear:
      return "clear";
    case SystemColor::Black:
      return "black";
    case SystemColor::White:
      return "white";
    case SystemColor::Gray:
      return "gray";
    case SystemColor::Red:
      return "red";
    case SystemColor::Pink:
      return "pink";
    case SystemColor::Indigo:
      return "indigo";
    case SystemColor::Primary:
      return "primary";
    case SystemColor::Secondary:
      return "secondary";
  }
  return "?";
}

std::string number(double value) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%.4g", value);
  return buffer;
}

}  // namespace

Color Color::rgba(double red, double green, double blue, double alpha) {
  Color color;
  color.kind_ = Kind::Literal;
  color.literal_ = {red, green, blue, alpha};
  return color;
}

Color Color::system(SystemColor which) {
  Color color;
  color.kind_ = Kind::System;
  color.system_ = which;
  return color;
}

Color Color::named(std::string name) {
  Color color;
  color.kind_ = Kind::Named;
  color.name_ = std::move(name);
  return color;
}

Color Color::opacity(double factor) const {
  Color color = *this;
  color.opacity_ *= factor;
  return color;
}

RGBA Color::resolve(const Environment& environment) const {
  RGBA value;
  switch (kind_) {
    case Kind::Literal:
      value = literal_;
      break;
    case Kind::System:
      value = systemValue(system_, environment.colorScheme);
      break;
    case Kind::Named: {
      auto named = environment.resources ? environment.resources->colors().find(name_) : std::nullopt;
      if (!named) return RGBA::clear();
      const auto& c = environment.colorScheme == ColorScheme::Dark ? named->dark : named->light;
      value = bytes(c.red, c.green, c.blue, c.alpha / 255.0);
      break;
    }
  }
  value.alpha *= opacity_;
  return value;
}

std::string Color::description() const {
  std::string text;
  switch (kind_) {
    case Kind::Literal:
      text = "rgba(" + number(literal_.red) + "," + number(literal_.green) + "," + number(literal_.blue) +
             "," + number(literal_.alpha) + ")";
      break;
    case Kind::System:
      text = systemName(system_);
      break;
    case Kind::Named:
      text = "\"" + name_ + "\"";
      break;
  }
  if (opacity_ != 1) text += " @" + number(opacity_);
  return text;
}

std::string hexString(const RGBA& color) {
  auto channel = [](double v) { return static_cast<int>(std::lround(std::clamp(v, 0.0, 1.0) * 255)); };
  char buffer[16];
  if (channel(color.alpha) == 255) {
    std::snprintf(buffer, sizeof buffer, "#%02x%02x%02x", channel(color.red), channel(color.green),
                  channel(color.blue));
  } else {
    std::snprintf(buffer, sizeof buffer, "#%02x%02x%02x%02x", channel(color.red), channel(color.green),
                  channel(color.blue), channel(color.alpha));
  }
  return buffer;
}

}  // namespace pellory::ui
