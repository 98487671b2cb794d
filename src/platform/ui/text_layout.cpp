#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "platform/ui/text_measurer.h"

namespace pellory::ui {
namespace {

constexpr std::string_view kEllipsis = "\xE2\x80\xA6";

struct BrokenLine {
  std::string text;
  std::size_t start = 0;         // where it starts in the whole text
  std::size_t paragraphEnd = 0;  // where its paragraph ends
};

bool isContinuationByte(char c) {
  return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

// The byte offset after the next code point of `text` that starts at `offset`.
std::size_t nextCodePoint(std::string_view text, std::size_t offset) {
  ++offset;
  while (offset < text.size() && isContinuationByte(text[offset])) ++offset;
  return offset;
}

std::string_view trimTrailingSpaces(std::string_view text) {
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  return text;
}

class LineBreaker {
 public:
  LineBreaker(TextMeasurer& measurer, const Font::Resolved& font, double maxWidth)
      : measurer_(measurer), font_(font), maxWidth_(maxWidth) {}

  bool fits(std::string_view text) { return measurer_.width(text, font_) <= maxWidth_ + 1e-9; }

  // The longest prefix of `text`, cut at a code point, for which fits(prefix + suffix) holds; at
  // least one code point when `atLeastOne`. The search gallops from the start, so what it measures is
  // bounded by what fits, not by the length of the text: a title of a hundred thousand letters costs as
  // much as one that fills the line.
  std::size_t longestFittingPrefix(std::string_view text, std::string_view suffix, bool atLeastOne) {
    std::vector<std::size_t> boundaries{0};  // code point boundaries seen so far
    auto boundaryAt = [&](std::size_t index) {
      while (boundaries.size() <= index && boundaries.back() < text.size())
        boundaries.push_back(nextCodePoint(text, boundaries.back()));
      return std::min(index, boundaries.size() - 1);
    };
    auto prefixFits = [&](std::size_t index) {
      std::string candidate(text.substr(0, boundaries[index]));
      candidate += suffix;
      return fits(candidate);
    };
    std::size_t low = 0;   // the longest prefix known to fit, as an index into boundaries
    std::size_t high = 0;  // the shortest known not to fit, or the whole text
    for (std::size_t step = 1;; step *= 2) {
      const std::size_t probe = boundaryAt(low + step);
      if (probe == low) {
        high = low;
        break;
      }
      if (!prefixFits(probe)) {
        high = probe - 1;
        break;
      }
      low = probe;
    }
    while (low < high) {
      const std::size_t middle = (low + high + 1) / 2;
      if (prefixFits(middle)) {
        low = middle;
      } else {
        high = middle - 1;
      }
    }
    if (low == 0 && atLeastOne && !text.empty()) return nextCodePoint(text, 0);
    return boundaries[low];
  }

  // Breaks text[from, to) (one paragraph) into lines that remember where they start in `text`.
  // Lines past `lineBudget` are not broken: they would not be shown.
  void breakParagraph(std::string_view text, std::size_t from, std::size_t to, std::size_t lineBudget,
                      std::vector<BrokenLine>& lines) {
    auto emit = [&](std::size_t begin, std::size_t finish) {
      lines.push_back({std::string(trimTrailingSpaces(text.substr(begin, finish - begin))), begin, to});
    };
    if (std::isinf(maxWidth_)) {
      emit(from, to);
      return;
    }
    std::size_t lineStart = from, lineEnd = from;  // the current line is text[lineStart, lineEnd)
    bool lineEmpty = true;
    std::size_t position = from;
    while (position <= to && lines.size() < lineBudget) {
      std::size_t wordEnd = std::min(text.find(' ', position), to);
      if (lineEmpty) lineStart = position;
      if (fits(trimTrailingSpaces(text.substr(lineStart, wordEnd - lineStart)))) {
        lineEnd = wordEnd;
        lineEmpty = false;
        position = wordEnd + 1;
        continue;
      }
      if (!lineEmpty) {
        emit(lineStart, lineEnd);
        lineStart = position;
      }
      // A word longer than the line breaks after a hyphen that fits, else between characters.
      std::string_view word = text.substr(position, wordEnd - position);
      while (!word.empty() && lines.size() < lineBudget) {
        std::size_t cut = longestFittingPrefix(word, "", true);
        if (cut == word.size() && fits(word)) break;
        std::size_t hyphen = word.substr(0, cut).rfind('-');
        if (hyphen != std::string_view::npos && hyphen > 0) cut = hyphen + 1;
        emit(position, position + cut);
        position += cut;
        word.remove_prefix(cut);
      }
      lineStart = position;
      lineEnd = wordEnd;
      lineEmpty = false;
      position = wordEnd + 1;
    }
    if (lines.size() < lineBudget) emit(lineStart, lineEnd);
  }

  std::string ellipsized(std::string_view line) {
    std::size_t cut = longestFittingPrefix(line, kEllipsis, false);
    return std::string(trimTrailingSpaces(line.substr(0, cut))) + std::string(kEllipsis);
  }

 private:
  TextMeasurer& measurer_;
  const Font::Resolved& font_;
  double maxWidth_;
};

TextLayout layoutAtSize(TextMeasurer& measurer, std::string_view text, const Font::Resolved& font,
                        double maxWidth, std::optional<double> maxHeight, std::optional<int> lineLimit) {
  TextLayout layout;
  layout.font = font;
  layout.metrics = measurer.metrics(font);
  if (text.empty()) return layout;
  std::size_t limit = std::numeric_limits<std::size_t>::max();
  if (lineLimit) limit = static_cast<std::size_t>(std::max(1, *lineLimit));
  if (maxHeight && layout.metrics.lineHeight > 0) {
    auto byHeight = static_cast<std::size_t>(std::floor(*maxHeight / layout.metrics.lineHeight + 1e-9));
    limit = std::min(limit, std::max<std::size_t>(1, byHeight));
  }
  // One line past the limit is enough to know the text is cut.
  const std::size_t lineBudget = limit == std::numeric_limits<std::size_t>::max() ? limit : limit + 1;
  LineBreaker breaker(measurer, font, maxWidth);
  std::vector<BrokenLine> lines;
  std::size_t start = 0;
  while (start <= text.size() && lines.size() < lineBudget) {
    std::size_t end = std::min(text.find('\n', start), text.size());
    breaker.breakParagraph(text, start, end, lineBudget, lines);
    start = end + 1;
  }
  const std::size_t allowed = std::min(lines.size(), limit);
  bool lastLineTooWide = !breaker.fits(lines[allowed - 1].text);
  if (allowed < lines.size() || lastLineTooWide) {
    // The last line shown takes as much of the rest of its paragraph as fits before the ellipsis.
    layout.truncated = true;
    lines.resize(allowed);
    BrokenLine& last = lines.back();
    last.text = breaker.ellipsized(text.substr(last.start, last.paragraphEnd - last.start));
  }
  for (auto& line : lines) {
    double width = measurer.width(line.text, font);
    layout.size.width = std::max(layout.size.width, width);
    layout.lines.push_back({std::move(line.text), width});
  }
  layout.size.height = static_cast<double>(layout.lines.size()) * layout.metrics.lineHeight;
  return layout;
}

}  // namespace

TextLayout layoutText(TextMeasurer& measurer, std::string_view text, const Font::Resolved& font,
                      const TextLayoutRequest& request) {
  double maxWidth = request.maxWidth.value_or(kInfinity);
  auto at = [&](double scale) {
    Font::Resolved scaled = font;
    scaled.size = font.size * scale;
    return layoutAtSize(measurer, text, scaled, maxWidth, request.maxHeight, request.lineLimit);
  };
  TextLayout full = at(1);
  double minimum = std::clamp(request.minimumScaleFactor, 0.01, 1.0);
  if (!full.truncated || minimum >= 1) return full;
  // Shrink in steps of a hundredth of the size: the largest step that fits wins.
  int low = static_cast<int>(std::ceil(minimum * 100 - 1e-9)), high = 99;
  TextLayout best = at(low / 100.0);
  if (best.truncated) return best;
  while (low < high) {
    int middle = (low + high + 1) / 2;
    TextLayout candidate = at(middle / 100.0);
    if (candidate.truncated) {
      high = middle - 1;
    } else {
      low = middle;
      best = std::move(candidate);
    }
  }
  return best;
}

double FixedAdvanceTextMeasurer::width(std::string_view text, const Font::Resolved& font) {
  double codePoints = 0;
  for (char c : text) {
    if (!isContinuationByte(c)) ++codePoints;
  }
  return codePoints * font.size * 0.5;
}

FontMetrics FixedAdvanceTextMeasurer::metrics(const Font::Resolved& font) {
  return {font.size * 0.9, font.size * 0.3, font.size * 1.2, font.size * 0.3, font.size * 0.05};
}

}  // namespace pellory::ui
