#pragma once

#include <memory>

#include "platform/ui/text_measurer.h"

namespace pellory::ui {

// Measures with pango and the installed fonts, as the renderer draws: absolute font sizes, metric
// hinting off, so widths are the same at every scale. Keeps a cache of widths. One thread.
class PangoTextMeasurer final : public TextMeasurer {
 public:
  PangoTextMeasurer();
  ~PangoTextMeasurer() override;
  double width(std::string_view text, const Font::Resolved& font) override;
  FontMetrics metrics(const Font::Resolved& font) override;

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace pellory::ui
