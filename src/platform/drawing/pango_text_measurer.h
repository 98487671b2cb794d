#pragma once

#include <memory>

#include "platform/ui/text_measurer.h"

namespace pellory::drawing {

// Measures with pango and the installed fonts, as the renderer draws: absolute font sizes, metric
// hinting off, so widths are the same at every scale. Keeps a cache of widths. One thread.
class PangoTextMeasurer final : public ui::TextMeasurer {
 public:
  PangoTextMeasurer();
  ~PangoTextMeasurer() override;
  double width(std::string_view text, const ui::Font::Resolved& font) override;
  ui::FontMetrics metrics(const ui::Font::Resolved& font) override;

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace pellory::drawing
