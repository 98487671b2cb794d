#include "platform/drawing/pango_text_measurer.h"

#include <pango/pangocairo.h>

#include <map>
#include <tuple>

#include "platform/drawing/pango_fonts.h"

namespace pellory::drawing {

struct PangoTextMeasurer::State {
  PangoContext* context = createPangoContext();
  std::map<std::tuple<std::string, double, ui::FontWeight, std::string>, double, std::less<>> widths;
  std::map<std::tuple<std::string, double, ui::FontWeight>, ui::FontMetrics> metrics;
  ~State() { g_object_unref(context); }
};

PangoTextMeasurer::PangoTextMeasurer() : state_(std::make_unique<State>()) {}
PangoTextMeasurer::~PangoTextMeasurer() = default;

double PangoTextMeasurer::width(std::string_view text, const ui::Font::Resolved& font) {
  auto key = std::make_tuple(font.family, font.size, font.weight, std::string(text));
  auto found = state_->widths.find(key);
  if (found != state_->widths.end()) return found->second;
  PangoLayout* layout = createLineLayout(state_->context, text, font);
  PangoRectangle logical;
  pango_layout_get_extents(layout, nullptr, &logical);
  g_object_unref(layout);
  double width = static_cast<double>(logical.width) / PANGO_SCALE;
  state_->widths.emplace(std::move(key), width);
  return width;
}

ui::FontMetrics PangoTextMeasurer::metrics(const ui::Font::Resolved& font) {
  auto key = std::make_tuple(font.family, font.size, font.weight);
  auto found = state_->metrics.find(key);
  if (found != state_->metrics.end()) return found->second;
  ui::FontMetrics metrics = fontMetrics(state_->context, font);
  state_->metrics.emplace(std::move(key), metrics);
  return metrics;
}

}  // namespace pellory::drawing
