#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>

#include "platform/drawing/pango_fonts.h"
#include "platform/drawing/pango_text_measurer.h"
#include "platform/drawing/renderer.h"
#include "platform/ui/inspect.h"
#include "platform/ui/layout.h"

namespace pellory::drawing {
namespace {

constexpr ui::RGBA kBlack{0, 0, 0, 1};

// A copy of a test's picture for people to look at, in the folder the test runs in (the build's, under
// ctest): the temporary folder is shared, and nothing removed them from there.
void keepForPeople(const std::string& name, const std::string& png) {
  const std::filesystem::path folder = std::filesystem::current_path() / "render_test_pictures";
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  EXPECT_FALSE(error) << error.message();
  EXPECT_TRUE(writeFile((folder / (name + ".png")).string(), png).ok());
}

// Renders at `scale` and keeps a copy for people to look at.
Bitmap render(const ui::View& view, ui::Size canvas, double scale, const char* name,
              ui::RGBA background = ui::RGBA::clear()) {
  PangoTextMeasurer measurer;
  auto record = ui::layout(view, canvas, ui::Environment{}, measurer);
  Bitmap bitmap = renderBitmap(record, {scale, background});
  auto png = encodePNG(bitmap);
  EXPECT_TRUE(png.ok());
  if (png.ok()) keepForPeople(name, *png);
  return bitmap;
}

bool isWhite(ui::RGBA c) {
  return c.red > 0.9 && c.green > 0.9 && c.blue > 0.9 && c.alpha > 0.9;
}

// A white ring stroked along a circle of radius 33 about (36, 36), trimmed, and turned a quarter back so
// that its path starts at 12 o'clock, as the gauges draw their progress; drawn at 2× on black.
struct Ring {
  Bitmap bitmap;
  // Whether the stroke covers the point (x, y), in points.
  bool lit(double x, double y) const {
    return isWhite(bitmap.at(static_cast<int>(x * 2), static_cast<int>(y * 2)));
  }
  // The same at `radians` clockwise from 12 o'clock on the stroke's circle.
  bool litAt(double radians) const { return lit(36 + 33 * std::sin(radians), 36 - 33 * std::cos(radians)); }
};

Ring drawRing(double from, double to, const char* name) {
  ui::StrokeStyle line{.lineWidth = 5.5, .lineCap = ui::LineCap::Round};
  ui::View ring = ui::ZStack({ui::Circle().trim(from, to).stroke(ui::Color::white(), line)})
                      .rotationEffect(ui::Angle::degrees(-90))
                      .padding(3);
  return {render(ring, {72, 72}, 2, name, kBlack)};
}

TEST(Render, TrimmedRotatedRingLeavesItsGapAtTwelve) {
  const Ring ring = drawRing(0.1, 0.9, "ring");
  EXPECT_FALSE(ring.lit(36, 3)) << "12 o'clock lies in the gap";
  EXPECT_TRUE(ring.lit(69, 36)) << "3 o'clock";
  EXPECT_TRUE(ring.lit(36, 69)) << "6 o'clock";
  EXPECT_TRUE(ring.lit(3, 36)) << "9 o'clock";
  // The gap spans 0.2 of the turn: 36° either side of 12, with round caps reaching a little past.
  EXPECT_FALSE(ring.litAt(0.5));
  EXPECT_TRUE(ring.litAt(0.8));
}

TEST(Render, TrimmedRotatedRingGrowsClockwiseFromTwelve) {
  // From a tenth to half of the turn: past 3 o'clock down to 6, with the left half dark.
  const Ring ring = drawRing(0.1, 0.5, "progress");
  EXPECT_TRUE(ring.lit(69, 36)) << "3 o'clock";
  EXPECT_FALSE(ring.lit(3, 36)) << "9 o'clock";
}

TEST(Render, ContinuousCornersLeaveTheEdgeEarlierThanCircularOnes) {
  auto alphaAt = [](ui::CornerStyle style, const char* name, double x, double y) {
    Bitmap bitmap = render(ui::RoundedRectangle(12, style).fill(ui::Color::red()), {60, 60}, 4, name);
    return bitmap.at(static_cast<int>(x * 4), static_cast<int>(y * 4)).alpha;
  };
  // Both leave the very corner empty and fill the middle.
  EXPECT_EQ(alphaAt(ui::CornerStyle::Continuous, "continuous", 0.5, 0.5), 0);
  EXPECT_EQ(alphaAt(ui::CornerStyle::Continuous, "continuous", 30, 30), 1);
  // Just past the circular corner's end the circular edge is already straight; the continuous
  // corner is still bending away from it.
  EXPECT_EQ(alphaAt(ui::CornerStyle::Circular, "circular", 0.1, 14.5), 1);
  EXPECT_LT(alphaAt(ui::CornerStyle::Continuous, "continuous", 0.1, 14.5), 0.9);
}

TEST(Render, StrikethroughCrossesTheWholeLineAtItsFullThickness) {
  PangoTextMeasurer measurer;
  ui::View text = ui::Text("done ok")
                      .font(ui::Font::system(20))
                      .strikethrough({.active = true, .color = ui::Color::red()});
  auto record = ui::layout(text, {120, 40}, ui::Environment{}, measurer);
  const auto& op = std::get<ui::DrawText>(record.operations.front());
  constexpr double scale = 3;
  Bitmap bitmap = renderBitmap(record, {scale, ui::RGBA{1, 1, 1, 1}});
  auto png = encodePNG(bitmap);
  ASSERT_TRUE(png.ok());
  keepForPeople("strikethrough", *png);

  const auto& line = op.lines.front();
  double middle = line.origin.y + op.ascent - op.strikethroughOffset + op.strikethroughThickness / 2;
  int row = static_cast<int>(middle * scale);
  int red = 0, total = 0;
  for (int x = static_cast<int>(line.origin.x * scale) + 2;
       x < static_cast<int>((line.origin.x + line.width) * scale) - 2; ++x) {
    ui::RGBA c = bitmap.at(x, row);
    ++total;
    if (c.red > 0.8 && c.green < 0.3 && c.blue < 0.3) ++red;
  }
  EXPECT_GT(total, 0);
  EXPECT_EQ(red, total) << "the line runs through the gaps between letters too";
  // At 3× the line is three times as thick in pixels as at 1×.
  EXPECT_GE(op.strikethroughThickness * scale, 2.5);
  ui::RGBA above = bitmap.at(static_cast<int>((line.origin.x + line.width / 2) * scale),
                             static_cast<int>((middle - op.strikethroughThickness * 2) * scale));
  EXPECT_FALSE(above.red > 0.8 && above.green < 0.3);
}

TEST(Render, LayerScaledToNothingDoesNotStopTheDrawingAfterIt) {
  ui::View view = ui::ZStack({ui::Rectangle().fill(ui::Color::white()).scaleEffect(0),
                              ui::Rectangle().fill(ui::Color::red()).frame(10, 10)});
  Bitmap bitmap = render(view, {20, 20}, 1, "scaled-to-nothing");
  ui::RGBA middle = bitmap.at(10, 10);
  EXPECT_GT(middle.red, 0.9);
  EXPECT_LT(middle.green, 0.3);
}

TEST(Render, PngDrawnInBandsEqualsTheWholeBitmapEncoded) {
  PangoTextMeasurer measurer;
  // Tall enough at 3x for several bands of rows, with text, a translucent layer and shadows that
  // cross from one band into the next, one of them under a scale.
  ui::View view = ui::VStack(std::vector<ui::View>{
      ui::ZStack({ui::Circle().fill(ui::Color::red().opacity(0.5)),
                  ui::Text("Hi").foregroundStyle(ui::Color::white())}),
      ui::Rectangle().fill(ui::Color::indigo()).frame(30, 20).shadow(ui::Color::black(), 6, 0, 9),
      ui::Text("Band").font(ui::Font::system(20)).opacity(0.6),
      ui::Circle().fill(ui::Color::pink()).frame(16, 16).shadow(ui::Color::black(), 3, 0, -4).scaleEffect(2),
  });
  for (const ui::Size canvas : {ui::Size{30, 20}, ui::Size{60, 150}}) {
    auto record = ui::layout(view, canvas, ui::Environment{}, measurer);
    auto direct = renderPNG(record, {3, ui::RGBA::clear()});
    auto viaBitmap = encodePNG(renderBitmap(record, {3, ui::RGBA::clear()}));
    ASSERT_TRUE(direct.ok() && viaBitmap.ok());
    EXPECT_EQ(direct->substr(1, 3), "PNG");
    EXPECT_TRUE(*direct == *viaBitmap) << canvas.width << "x" << canvas.height;
  }
}

TEST(Render, SvgHasTheScaledCanvasSize) {
  PangoTextMeasurer measurer;
  auto record =
      ui::layout(ui::Circle().fill(ui::Color::red()).frame(20, 20), {40, 30}, ui::Environment{}, measurer);
  auto svg = renderSVG(record, {2, ui::RGBA::clear()});
  ASSERT_TRUE(svg.ok()) << svg.error().message;
  EXPECT_NE(svg->find("<svg"), std::string::npos);
  EXPECT_NE(svg->find("width=\"80pt\" height=\"60pt\""), std::string::npos) << svg->substr(0, 300);
  EXPECT_NE(svg->find("rgb(100%,21.960784%,23.529412%)"), std::string::npos) << "the circle's red fill";
}

TEST(Fonts, InterIsInstalledAndChosenForEveryWeight) {
  PangoContext* context = createPangoContext();
  for (ui::FontWeight weight : {ui::FontWeight::Regular, ui::FontWeight::Medium, ui::FontWeight::Semibold,
                                ui::FontWeight::Bold, ui::FontWeight::Black}) {
    // Digits too: the colour emoji font has them as well, and must not take them.
    PangoLayout* line =
        createLineLayout(context, "Read 20 pages: 3 / 5", ui::Font::Resolved{"Inter", 12, weight});
    PangoLayoutIter* iter = pango_layout_get_iter(line);
    int runs = 0;
    do {
      PangoLayoutRun* run = pango_layout_iter_get_run_readonly(iter);
      if (run == nullptr) continue;
      ++runs;
      PangoFontDescription* used = pango_font_describe(run->item->analysis.font);
      EXPECT_STREQ(pango_font_description_get_family(used), "Inter") << ui::toString(weight);
      pango_font_description_free(used);
    } while (pango_layout_iter_next_run(iter));
    EXPECT_EQ(runs, 1) << ui::toString(weight);
    pango_layout_iter_free(iter);
    g_object_unref(line);
  }
  g_object_unref(context);
}

// A missing font shows as boxes; pango counts the glyphs it found no font for.
TEST(Fonts, EveryScriptOfTheDevicesHasAGlyphForEveryCharacter) {
  struct Line {
    const char* script;
    const char* text;
  };
  const Line lines[] = {
      {"Latin", "Wednesday, 5 March · Mittwoch, 5. März · mercredi"},
      {"Greek", "Τετάρτη, 5 Μαρτίου"},
      {"Cyrillic", "Среда, 5 марта"},
      {"Arabic", "الأربعاء، ٥ مارس — ٣ من ٥"},
      {"Hebrew", "יום רביעי, 5 במרץ"},
      {"Thai", "วันพุธที่ 5 มีนาคม"},
      {"Devanagari", "बुधवार, 5 मार्च"},
      {"Chinese", "3月5日 星期三 已完成"},
      {"Japanese", "3月5日 水曜日 きょう カフェイン"},
      {"Korean", "3월 5일 수요일 오늘 완료"},
      {"emoji", "✅🔥💧🧘‍♀️👍🏽"},
      {"symbols", "✓ – … “ ” • №"},
  };
  PangoContext* context = createPangoContext();
  for (const Line& line : lines) {
    for (ui::FontWeight weight : {ui::FontWeight::Regular, ui::FontWeight::Bold}) {
      PangoLayout* layout = createLineLayout(context, line.text, ui::Font::Resolved{"Inter", 17, weight});
      EXPECT_EQ(pango_layout_get_unknown_glyphs_count(layout), 0)
          << line.script << " " << ui::toString(weight);
      g_object_unref(layout);
    }
  }
  g_object_unref(context);
}

// The nodes of a record that show: on the canvas and, inside a list, within the list's frame; a section's
// height left out, for a lazy list counts the rows it did not make as estimated.
std::string shownNodes(ui::LayoutRecord record) {
  const auto box = [](const ui::LayoutNode& node) {
    const ui::Rect& f = node.frame;
    const ui::Point a = node.transform.apply({f.minX(), f.minY()}),
                    b = node.transform.apply({f.maxX(), f.maxY()});
    return ui::Rect{std::min(a.x, b.x), std::min(a.y, b.y), std::abs(b.x - a.x), std::abs(b.y - a.y)};
  };
  const auto meets = [](ui::Rect a, ui::Rect b) {
    return a.minX() <= b.maxX() && a.maxX() >= b.minX() && a.minY() <= b.maxY() && a.maxY() >= b.minY();
  };
  ui::LayoutRecord shown = record;
  shown.nodes.clear();
  for (const ui::LayoutNode& node : record.nodes) {
    bool shows = meets(box(node), {0, 0, record.canvas.width, record.canvas.height});
    for (int up = node.parent; shows && up >= 0; up = record.nodes[static_cast<std::size_t>(up)].parent) {
      const ui::LayoutNode& above = record.nodes[static_cast<std::size_t>(up)];
      if (above.role == "List") shows = meets(box(node), box(above));
    }
    if (!shows) continue;
    shown.nodes.push_back(node);
    if (node.role == "Section") shown.nodes.back().frame.height = 0;
  }
  return ui::dumpText(shown);
}

TEST(LazyList, DrawsAndShowsWhatTheWholeListDid) {
  const std::vector<std::string> titles = {"Drink water", "Read twenty pages before going to bed", "Walk",
                                           "Practice the guitar for half an hour", "Call grandma"};
  const auto row = [&](std::size_t n) -> ui::View {
    return ui::HStack({ui::Circle().fill(ui::Color::white()).frame(20, 20),
                       ui::Text(titles[n % titles.size()] + " " + std::to_string(n)).lineLimit(2),
                       ui::Spacer(0)})
        .listRowBackground(
            ui::RoundedRectangle(12).fill(ui::Color::named("Color-" + std::to_string(n % 9 + 1))))
        .id("row " + std::to_string(n));
  };
  constexpr std::size_t kRows = 120;
  std::vector<ui::View> rows;
  for (std::size_t n = 0; n < kRows; ++n) rows.push_back(row(n));
  const ui::View header = ui::HStack({ui::Text("Today"), ui::Spacer(), ui::Text("3 / 120")});
  PangoTextMeasurer measurer;
  const ui::Environment dark = [] {
    ui::Environment environment;
    environment.colorScheme = ui::ColorScheme::Dark;
    return environment;
  }();
  const RenderOptions options{.scale = 2, .background = kBlack};
  auto state = std::make_shared<ui::ListState>();
  // Scrolled bit by bit, by a jump, past the end and back, as a wearer does.
  for (const double offset : {0.0, 37.0, 75.5, 2400.0, 1e6, 130.0}) {
    SCOPED_TRACE(offset);
    state->scrollTo(offset);
    const ui::LayoutRecord lazy =
        ui::layout(ui::List({ui::Section(header, ui::ForEach{.count = kRows, .row = row})}, {.state = state}),
                   {160, 200}, dark, measurer);
    // The whole list, scrolled as the watch's pages scrolled before their lists were lazy.
    const ui::LayoutRecord whole = ui::layout(
        ui::List({ui::Section(header, rows).offset(0, -state->offset())}), {160, 200}, dark, measurer);
    EXPECT_LT(lazy.nodes.size() * 5, whole.nodes.size());
    EXPECT_EQ(shownNodes(lazy), shownNodes(whole));
    const Bitmap drawn = renderBitmap(lazy, options);
    EXPECT_TRUE(drawn.pixels == renderBitmap(whole, options).pixels);
  }
  EXPECT_GT(state->offset(), 0);
}

TEST(Fonts, TextMeasuresTheSameAtEveryScale) {
  // Widths come from unhinted metrics in points, so the scale of the drawing cannot change wrapping.
  PangoTextMeasurer measurer;
  ui::Font::Resolved font{"Inter", 13, ui::FontWeight::Medium};
  double width = measurer.width("Limit caffeine after lunch", font);
  ui::Font::Resolved doubled{"Inter", 26, ui::FontWeight::Medium};
  EXPECT_NEAR(measurer.width("Limit caffeine after lunch", doubled), 2 * width, 0.01);
}

}  // namespace
}  // namespace pellory::drawing
