#include "platform/drawing/pango_fonts.h"

#include <string>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define PELLORY_ADDRESS_SANITIZER 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define PELLORY_ADDRESS_SANITIZER 1
#endif

#ifdef PELLORY_ADDRESS_SANITIZER
// fontconfig keeps its font patterns for the life of the process and never frees them; under the
// leak checker every program that draws text would fail on memory that is not ours to release.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libfontconfig.so\n";
}
#endif

namespace pellory::drawing {
namespace {

PangoWeight pangoWeight(ui::FontWeight weight) {
  switch (weight) {
    case ui::FontWeight::UltraLight:
      return PANGO_WEIGHT_ULTRALIGHT;
    case ui::FontWeight::Thin:
      return PANGO_WEIGHT_THIN;
    case ui::FontWeight::Light:
      return PANGO_WEIGHT_LIGHT;
    case ui::FontWeight::Regular:
      return PANGO_WEIGHT_NORMAL;
    case ui::FontWeight::Medium:
      return PANGO_WEIGHT_MEDIUM;
    case ui::FontWeight::Semibold:
      return PANGO_WEIGHT_SEMIBOLD;
    case ui::FontWeight::Bold:
      return PANGO_WEIGHT_BOLD;
    case ui::FontWeight::Heavy:
      return PANGO_WEIGHT_ULTRABOLD;
    case ui::FontWeight::Black:
      return PANGO_WEIGHT_HEAVY;
  }
  return PANGO_WEIGHT_NORMAL;
}

// What the system font lacks, script by script, in the order pango tries them (the packages are
// installed by scripts/install-deps.sh): Arabic, Thai, Devanagari and the other scripts of South and
// South-East Asia from Noto's UI faces; Chinese, Japanese and Korean from WenQuanYi Micro Hei;
// Hebrew from DejaVu Sans. Emoji are left to fontconfig's own choice (Noto Color Emoji): named in
// the chain, the colour font would take the digits, which it has as keycap bases, from Inter.
constexpr const char* kFallbackFamilies =
    "Noto Sans Arabic UI,Noto Sans Thai UI,Noto Sans Devanagari UI,Noto Sans Bengali UI,"
    "Noto Sans Tamil UI,Noto Sans Telugu UI,Noto Sans Kannada UI,Noto Sans Malayalam UI,"
    "Noto Sans Gujarati UI,Noto Sans Gurmukhi UI,Noto Sans Oriya UI,Noto Sans Sinhala UI,"
    "Noto Sans Khmer UI,Noto Sans Lao UI,Noto Sans Myanmar UI,WenQuanYi Micro Hei,DejaVu Sans";

PangoFontDescription* describe(const ui::Font::Resolved& font) {
  PangoFontDescription* description = pango_font_description_new();
  // The whole chain is named: fontconfig's own fallback would pick whatever happens to be installed.
  const std::string families = font.family + "," + kFallbackFamilies;
  pango_font_description_set_family(description, families.c_str());
  pango_font_description_set_weight(description, pangoWeight(font.weight));
  // Absolute units: a plain size would be points at 96 dpi.
  pango_font_description_set_absolute_size(description, font.size * PANGO_SCALE);
  return description;
}

}  // namespace

PangoContext* createPangoContext() {
  PangoContext* context = pango_font_map_create_context(pango_cairo_font_map_get_default());
  cairo_font_options_t* options = cairo_font_options_create();
  cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
  cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
  cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
  pango_cairo_context_set_font_options(context, options);
  cairo_font_options_destroy(options);
  pango_context_set_round_glyph_positions(context, FALSE);
  return context;
}

PangoLayout* createLineLayout(PangoContext* context, std::string_view text, const ui::Font::Resolved& font) {
  PangoLayout* layout = pango_layout_new(context);
  PangoFontDescription* description = describe(font);
  pango_layout_set_font_description(layout, description);
  pango_font_description_free(description);
  pango_layout_set_text(layout, text.data(), static_cast<int>(text.size()));
  return layout;
}

ui::FontMetrics fontMetrics(PangoContext* context, const ui::Font::Resolved& font) {
  PangoFontDescription* description = describe(font);
  PangoFontMetrics* metrics = pango_context_get_metrics(context, description, nullptr);
  pango_font_description_free(description);
  ui::FontMetrics out;
  out.ascent = static_cast<double>(pango_font_metrics_get_ascent(metrics)) / PANGO_SCALE;
  out.descent = static_cast<double>(pango_font_metrics_get_descent(metrics)) / PANGO_SCALE;
  out.lineHeight = out.ascent + out.descent;
  out.strikethroughOffset =
      static_cast<double>(pango_font_metrics_get_strikethrough_position(metrics)) / PANGO_SCALE;
  out.strikethroughThickness =
      static_cast<double>(pango_font_metrics_get_strikethrough_thickness(metrics)) / PANGO_SCALE;
  pango_font_metrics_unref(metrics);
  return out;
}

}  // namespace pellory::drawing
