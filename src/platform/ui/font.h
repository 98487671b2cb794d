#pragma once

#include <optional>
#include <string>

namespace pellory::ui {

struct Environment;
namespace detail {
struct ArchiveAccess;
}

enum class FontWeight : unsigned char {
  UltraLight,
  Thin,
  Light,
  Regular,
  Medium,
  Semibold,
  Bold,
  Heavy,
  Black
};
enum class FontDesign : unsigned char { Default, Rounded };
enum class TextStyle : unsigned char {
  LargeTitle,
  Title,
  Title2,
  Title3,
  Headline,
  Subheadline,
  Body,
  Callout,
  Footnote,
  Caption,
  Caption2,
};

// A font as a view asks for it: the system font at a size, or a text style whose size depends on
// the device (phone or watch); with a weight and a design.
class Font {
 public:
  static Font system(double size, FontWeight weight = FontWeight::Regular,
                     FontDesign design = FontDesign::Default);
  static Font system(TextStyle style, FontDesign design = FontDesign::Default);
  static Font caption() { return system(TextStyle::Caption); }
  static Font caption2() { return system(TextStyle::Caption2); }
  static Font footnote() { return system(TextStyle::Footnote); }
  static Font body() { return system(TextStyle::Body); }
  static Font headline() { return system(TextStyle::Headline); }
  static Font subheadline() { return system(TextStyle::Subheadline); }
  static Font title3() { return system(TextStyle::Title3); }

  Font weight(FontWeight value) const;
  Font bold() const { return weight(FontWeight::Bold); }
  Font design(FontDesign value) const;

  // The family, size in points and weight to draw with on this device.
  struct Resolved {
    std::string family;
    double size = 17;
    FontWeight weight = FontWeight::Regular;
    bool operator==(const Resolved&) const = default;
  };
  Resolved resolve(const Environment& environment) const;
  FontDesign fontDesign() const { return design_; }
  bool operator==(const Font&) const = default;

 private:
  friend struct detail::ArchiveAccess;  // archived views carry it member by member
  std::optional<TextStyle> style_;
  double size_ = 17;
  std::optional<FontWeight> weight_;
  FontDesign design_ = FontDesign::Default;
};

// "regular", "semibold", … as dumps print them.
const char* toString(FontWeight weight);

}  // namespace pellory::ui
