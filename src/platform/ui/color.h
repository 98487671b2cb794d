#pragma once

#include <string>
#include <string_view>

namespace pellory::ui {

struct Environment;
namespace detail {
struct ArchiveAccess;
}

// A colour with straight (not premultiplied) components in 0…1, sRGB.
struct RGBA {
  double red = 0;
  double green = 0;
  double blue = 0;
  double alpha = 0;
  static RGBA clear() { return {}; }
  bool operator==(const RGBA&) const = default;
};

enum class SystemColor : unsigned char { Clear, Black, White, Gray, Red, Pink, Indigo, Primary, Secondary };

// A colour as a view describes it: a literal value, a system colour, or a name looked up in the
// deliverable's colour catalogue; each with an opacity. It becomes concrete (RGBA) only against an
// Environment, whose colour scheme and catalogue decide.
class Color {
 public:
  // Transparent.
  Color() = default;
  static Color rgba(double red, double green, double blue, double alpha = 1);
  static Color system(SystemColor which);
  // A catalogue colour; a name the catalogue lacks resolves to transparent.
  static Color named(std::string name);

  static Color clear() { return system(SystemColor::Clear); }
  static Color black() { return system(SystemColor::Black); }
  static Color white() { return system(SystemColor::White); }
  static Color gray() { return system(SystemColor::Gray); }
  static Color red() { return system(SystemColor::Red); }
  static Color pink() { return system(SystemColor::Pink); }
  static Color indigo() { return system(SystemColor::Indigo); }
  // The foreground of ordinary text (black on light, white on dark) and of secondary text.
  static Color primary() { return system(SystemColor::Primary); }
  static Color secondary() { return system(SystemColor::Secondary); }

  // The same colour with its opacity multiplied by `factor`.
  Color opacity(double factor) const;

  RGBA resolve(const Environment& environment) const;
  // "Color-5", "system gray", "rgba(1,0,0,1)", each followed by " @0.35" when the opacity is not 1.
  std::string description() const;
  bool operator==(const Color&) const = default;

 private:
  friend struct detail::ArchiveAccess;  // archived views carry it member by member
  enum class Kind : unsigned char { Literal, System, Named };
  Kind kind_ = Kind::System;
  SystemColor system_ = SystemColor::Clear;
  RGBA literal_;
  std::string name_;
  double opacity_ = 1;
};

// "#rrggbb" or "#rrggbbaa" of a resolved colour (alpha rounded to 8 bits).
std::string hexString(const RGBA& color);

}  // namespace pellory::ui
