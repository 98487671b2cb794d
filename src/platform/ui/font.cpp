#include "platform/ui/font.h"

#include "platform/ui/environment.h"

namespace pellory::ui {
namespace {

struct StyleSize {
  double size;
  FontWeight weight;
};

// Text style sizes at the default text size: the phone's, and the watch's for 40–42 mm cases.
StyleSize styleSize(TextStyle style, base::DeviceKind device) {
  bool watch = device == base::DeviceKind::Watch;
  switch (style) {
    case TextStyle::LargeTitle:
      return {34.0, FontWeight::Regular};
    case TextStyle::Title:
      return {28.0, FontWeight::Regular};
    case TextStyle::Title2:
      return {22.0, FontWeight::Regular};
    case TextStyle::Title3:
      return {watch ? 19.0 : 20.0, FontWeight::Regular};
    case TextStyle::Headline:
      return {watch ? 16.0 : 17.0, FontWeight::Semibold};
    case TextStyle::Subheadline:
      return {15.0, FontWeight::Regular};
    case TextStyle::Body:
      return {watch ? 16.0 : 17.0, FontWeight::Regular};
    case TextStyle::Callout:
      return {16.0, FontWeight::Regular};
    case TextStyle::Footnote:
      return {13.0, FontWeight::Regular};
    case TextStyle::Caption:
      return {watch ? 15.0 : 12.0, FontWeight::Regular};
    case TextStyle::Caption2:
      return {watch ? 14.0 : 11.0, FontWeight::Regular};
  }
  return {17.0, FontWeight::Regular};
}

}  // namespace

Font Font::system(double size, FontWeight weight, FontDesign design) {
  Font font;
  font.size_ = size;
  font.weight_ = weight;
  font.design_ = design;
  return font;
}

Font Font::system(TextStyle style, FontDesign design) {
  Font font;
  font.style_ = style;
  font.design_ = design;
  return font;
}

Font Font::weight(FontWeight value) const {
  Font font = *this;
  font.weight_ = value;
  return font;
}

Font Font::design(FontDesign value) const {
  Font font = *this;
  font.design_ = value;
  return font;
}

Font::Resolved Font::resolve(const Environment& environment) const {
  Resolved resolved;
  // The system font is Inter, which has true Regular…Black weights. Debian ships no rounded face
  // with those weights, so the rounded design maps to Inter as well (the design is kept in the
  // font value, so a rounded face can be chosen here once one is installed).
  resolved.family = "Inter";
  if (style_) {
    auto style = styleSize(*style_, environment.device);
    resolved.size = style.size;
    resolved.weight = style.weight;
  } else {
    resolved.size = size_;
  }
  if (weight_) resolved.weight = *weight_;
  if (environment.fontWeight) resolved.weight = *environment.fontWeight;
  return resolved;
}

const char* toString(FontWeight weight) {
  switch (weight) {
    case FontWeight::UltraLight:
      return "ultraLight";
    case FontWeight::Thin:
      return "thin";
    case FontWeight::Light:
      return "light";
    case FontWeight::Regular:
      return "regular";
    case FontWeight::Medium:
      return "medium";
    case FontWeight::Semibold:
      return "semibold";
    case FontWeight::Bold:
      return "bold";
    case FontWeight::Heavy:
      return "heavy";
    case FontWeight::Black:
      return "black";
  }
  return "?";
}

}  // namespace pellory::ui
