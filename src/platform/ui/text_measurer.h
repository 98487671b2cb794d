#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ui/font.h"
#include "platform/ui/geometry.h"

namespace pellory::ui {

struct FontMetrics {
  double ascent = 0;
  double descent = 0;
  double lineHeight = 0;
  double strikethroughOffset = 0;  // above the baseline
  double strikethroughThickness = 1;
};

// Measures runs of text in a font. Implementations may cache; a measurer is used by one thread.
class TextMeasurer {
 public:
  virtual ~TextMeasurer() = default;
  // The advance width of `text` on one line, in points.
  virtual double width(std::string_view text, const Font::Resolved& font) = 0;
  virtual FontMetrics metrics(const Font::Resolved& font) = 0;
};

// A measurer for layout tests: every character (code point) advances half the font size, lines
// are 1.2 × the size high, so sizes can be worked out by hand.
class FixedAdvanceTextMeasurer final : public TextMeasurer {
 public:
  double width(std::string_view text, const Font::Resolved& font) override;
  FontMetrics metrics(const Font::Resolved& font) override;
};

struct TextLine {
  std::string text;
  double width = 0;
};

// A text broken into lines for a width.
struct TextLayout {
  std::vector<TextLine> lines;
  Size size;
  Font::Resolved font;  // the size actually used (shrunk by a minimum scale factor)
  FontMetrics metrics;
  bool truncated = false;
};

struct TextLayoutRequest {
  std::optional<double> maxWidth;   // absent or infinite: one line per paragraph
  std::optional<double> maxHeight;  // limits the lines as a line limit does
  std::optional<int> lineLimit;
  double minimumScaleFactor = 1;
};

// Breaks at spaces (words longer than a line break between characters), keeps "\n" as a hard
// break, shrinks the font down to the minimum scale factor before truncating, and ends a cut text
// with "…".
TextLayout layoutText(TextMeasurer& measurer, std::string_view text, const Font::Resolved& font,
                      const TextLayoutRequest& request);

}  // namespace pellory::ui
