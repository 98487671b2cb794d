#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <variant>

#include "phonewidget/testing/view_host.h"
#include "platform/drawing/renderer.h"

// Every item colour of the catalogue, drawn as the widgets draw it: its title must read on its own
// card (WCAG 2 contrast of at least 4.5 : 1 for text), and its done circle must stand apart from the
// open one (at least 3 : 1, the figure for graphical objects), in light and in dark appearance.

namespace pellory::phonewidget {
namespace {

using testing::ViewHost;

constexpr int kScale = 2;

double linear(double channel) {
  return channel <= 0.04045 ? channel / 12.92 : std::pow((channel + 0.055) / 1.055, 2.4);
}

double luminance(const ui::RGBA& c) {
  return 0.2126 * linear(c.red) + 0.7152 * linear(c.green) + 0.0722 * linear(c.blue);
}

double contrast(const ui::RGBA& a, const ui::RGBA& b) {
  const double la = luminance(a), lb = luminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

ui::RGBA over(const ui::RGBA& top, const ui::RGBA& below) {
  auto mix = [&](double t, double b) { return t * top.alpha + b * (1 - top.alpha); };
  return {mix(top.red, below.red), mix(top.green, below.green), mix(top.blue, below.blue), 1};
}

ui::RGBA pixelAt(const drawing::Bitmap& bitmap, ui::Point point) {
  return bitmap.at(static_cast<int>(point.x * kScale), static_cast<int>(point.y * kScale));
}

struct Readability {
  double title = 0;       // the open item's title on its card
  double doneOnOpen = 0;  // the done circle against the open one
};

// Lays out the widget with one open and one done item of `color`, then reads the colours off the
// drawing: the card under the title from a render without the title, the circles from the full one.
Readability readability(const char* kind, ui::ColorScheme scheme, const std::string& color) {
  ViewHost host;
  host.settings.colorScheme = scheme;
  daymodel::WidgetSharable snapshot = daymodel::WidgetSharable::empty();
  snapshot.tasks = {{"Buy oat milk", color, testing::kMarch5, false, "T1"},
                    {"Call the bank", color, testing::kMarch5, true, "T2"}};
  ui::LayoutRecord record = host.layout(kind, base::WidgetFamily::systemMedium, snapshot);

  const drawing::Bitmap whole = drawing::renderBitmap(record, {.scale = kScale});
  std::vector<ui::Point> circleCentres;
  for (const ui::LayoutNode& node : record.nodes) {
    if (node.role == "Circle") circleCentres.push_back({node.frame.midX(), node.frame.midY()});
  }
  EXPECT_EQ(circleCentres.size(), 2u) << kind;
  if (circleCentres.size() != 2) return {};

  std::optional<ui::DrawText> title;
  std::erase_if(record.operations, [&](const ui::DrawOp& op) {
    const auto* text = std::get_if<ui::DrawText>(&op);
    if (text == nullptr || text->lines.empty() || text->lines[0].text != "Buy oat milk") return false;
    title = *text;
    return true;
  });
  EXPECT_TRUE(title) << kind;
  if (!title) return {};
  const drawing::Bitmap withoutTitle = drawing::renderBitmap(record, {.scale = kScale});
  const ui::TextLineRun& line = title->lines[0];
  const ui::RGBA card =
      pixelAt(withoutTitle, {line.origin.x + line.width / 2, line.origin.y + title->lineHeight / 2});

  // Open items come first (completed ones move to the bottom).
  return {contrast(over(title->paint.color, card), card),
          contrast(pixelAt(whole, circleCentres[1]), pixelAt(whole, circleCentres[0]))};
}

TEST(ItemPalette, EveryTitleReadsOnItsCardAndEveryDoneCircleStandsApart) {
  for (const char* kind : {kHomeScreenWidgetKind, kHomeScreenWidgetMultilineKind}) {
    for (ui::ColorScheme scheme : {ui::ColorScheme::Light, ui::ColorScheme::Dark}) {
      for (int n = 1; n <= 12; ++n) {
        const std::string color = "Color-" + std::to_string(n);
        const Readability r = readability(kind, scheme, color);
        const char* appearance = scheme == ui::ColorScheme::Light ? "light" : "dark";
        EXPECT_GE(r.title, 4.5) << kind << " " << appearance << " " << color;
        EXPECT_GE(r.doneOnOpen, 3.0) << kind << " " << appearance << " " << color;
      }
    }
  }
}

}  // namespace
}  // namespace pellory::phonewidget
