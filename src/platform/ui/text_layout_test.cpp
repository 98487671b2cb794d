#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "platform/ui/text_measurer.h"

namespace pellory::ui {
namespace {

// Counts the characters it is asked to measure: what a real measurer shapes, one by one.
class CountingMeasurer : public TextMeasurer {
 public:
  double width(std::string_view text, const Font::Resolved& font) override {
    measured += text.size();
    return fixed_.width(text, font);
  }
  FontMetrics metrics(const Font::Resolved& font) override { return fixed_.metrics(font); }
  std::size_t measured = 0;

 private:
  FixedAdvanceTextMeasurer fixed_;
};

const Font::Resolved kFont{"Inter", 10};  // 5 points a character, 12 a line

TextLayoutRequest within(std::optional<double> width, std::optional<int> lineLimit,
                         std::optional<double> height = std::nullopt, double minimumScaleFactor = 1) {
  return {width, height, lineLimit, minimumScaleFactor};
}

std::string linesOf(const TextLayout& layout) {
  std::string joined;
  for (const TextLine& line : layout.lines) joined += (joined.empty() ? "" : "|") + line.text;
  return joined;
}

// A title of any length costs about what the lines shown cost: a hundred thousand letters once hung a
// widget's render for minutes, shaping every prefix of the word again for each character it broke off.
TEST(TextLayout, AVeryLongTitleCostsWhatItsShownLinesCost) {
  const std::string letters(100'000, 'a');
  const std::string words = [] {
    std::string text;
    while (text.size() < 100'000) text += "ab ";
    return text;
  }();
  struct Case {
    const char* name;
    const std::string& text;
    TextLayoutRequest request;
    const char* lines;
  };
  const Case cases[] = {
      {"one word, two lines", letters, within(20, 2), "aaaa|aaa…"},
      {"one word, zero width", letters, within(0, 1), "…"},
      {"words, a height of two lines", words, within(26, std::nullopt, 24), "ab ab|ab a…"},
      {"one word, shrinking first", letters, within(20, 1, std::nullopt, 0.5), "aaaaaaa…"},
  };
  for (const Case& c : cases) {
    CountingMeasurer measurer;
    const TextLayout layout = layoutText(measurer, c.text, kFont, c.request);
    EXPECT_EQ(linesOf(layout), c.lines) << c.name;
    EXPECT_TRUE(layout.truncated) << c.name;
    EXPECT_LT(measurer.measured, 10 * c.text.size()) << c.name;
  }
}

// Without a width a paragraph is one line, however many words it has.
TEST(TextLayout, WithoutAWidthEachParagraphIsOneLineMeasuredOnce) {
  std::string text;
  while (text.size() < 100'000) text += "ab ";
  text += "\nend";
  CountingMeasurer measurer;
  const TextLayout layout = layoutText(measurer, text, kFont, {});
  ASSERT_EQ(layout.lines.size(), 2u);
  EXPECT_EQ(layout.lines[1].text, "end");
  EXPECT_FALSE(layout.truncated);
  EXPECT_LT(measurer.measured, 3 * text.size());
}

// Unlimited lines still break every character of an over-long word onto the lines it needs.
TEST(TextLayout, AnUnlimitedLongWordBreaksIntoFullLines) {
  const std::string letters(10'001, 'a');
  CountingMeasurer measurer;
  const TextLayout layout = layoutText(measurer, letters, kFont, within(50, std::nullopt));
  ASSERT_EQ(layout.lines.size(), 1001u);
  EXPECT_EQ(layout.lines.front().text, std::string(10, 'a'));
  EXPECT_EQ(layout.lines.back().text, "a");
  EXPECT_LT(measurer.measured, 20 * letters.size());
}

}  // namespace
}  // namespace pellory::ui
