#include <gtest/gtest.h>

#include <string>
#include <variant>

#include "platform/ui/hit_test.h"
#include "platform/ui/layout.h"

namespace pellory::ui {
namespace {

constexpr Size kCanvas{120, 60};

LayoutRecord laidOut(const View& view, LayoutDirection direction) {
  FixedAdvanceTextMeasurer measurer;
  Environment environment;
  environment.layoutDirection = direction;
  return layout(view.font(Font::system(10)), kCanvas, environment, measurer);
}

// The frame seen in a mirror standing on the canvas's vertical centre line.
Rect mirrored(Rect frame) {
  return {kCanvas.width - frame.maxX(), frame.y, frame.width, frame.height};
}

std::vector<Rect> textLines(const LayoutRecord& record) {
  std::vector<Rect> out;
  for (const DrawOp& op : record.operations) {
    if (const auto* text = std::get_if<DrawText>(&op)) {
      for (const TextLineRun& line : text->lines)
        out.push_back({line.origin.x, line.origin.y, line.width, text->lineHeight});
    }
  }
  return out;
}

struct MirrorCase {
  const char* name;
  View view;
};

// Every frame and every line of text of the right-to-left layout is the left-to-right one mirrored.
TEST(LayoutDirection, RightToLeftMirrorsStacksAlignmentsPaddingAndOffsets) {
  const MirrorCase cases[] = {
      {"a row runs from the right", HStack({Rectangle().frame(20, 10), Circle().frame(10, 10), Text("ab")})},
      {"leading padding is on the right",
       HStack({Text("row"), Spacer()}).padding(Edge::Leading, 12).padding(Edge::Trailing, 3)},
      {"leading alignment in a frame and in a column",
       VStack({Text("long line"), Text("a")}, {.alignment = HorizontalAlignment::Leading, .spacing = 2})
           .frame(FlexibleFrame{.maxWidth = kInfinity, .alignment = Alignment::leading()})},
      {"a z-stack pinned to the top-leading corner",
       ZStack({Rectangle().frame(50, 30), Text("x")}, {.alignment = Alignment::topLeading()}).frame(100, 50)},
      {"offsets move towards trailing", Rectangle().frame(10, 10).offset(15, 4)},
      {"wrapped text keeps its leading edge",
       Text("one two three four").multilineTextAlignment(TextAlignment::Leading).frame(40, 40)},
  };
  for (const MirrorCase& c : cases) {
    const LayoutRecord ltr = laidOut(c.view, LayoutDirection::LeftToRight);
    const LayoutRecord rtl = laidOut(c.view, LayoutDirection::RightToLeft);
    ASSERT_EQ(ltr.nodes.size(), rtl.nodes.size()) << c.name;
    for (std::size_t i = 0; i < ltr.nodes.size(); ++i) {
      // An offset moves the drawing, not the frame: compare where the node is drawn.
      Rect left = ltr.nodes[i].frame, right = rtl.nodes[i].frame;
      left.x += ltr.nodes[i].transform.tx;
      right.x += rtl.nodes[i].transform.tx;
      EXPECT_EQ(right, mirrored(left)) << c.name << ": node " << i << " " << ltr.nodes[i].role;
    }
    const std::vector<Rect> leftLines = textLines(ltr), rightLines = textLines(rtl);
    ASSERT_EQ(leftLines.size(), rightLines.size()) << c.name;
    for (std::size_t i = 0; i < leftLines.size(); ++i)
      EXPECT_EQ(rightLines[i], mirrored(leftLines[i])) << c.name << ": line " << i;
  }
}

TEST(LayoutDirection, AMirroredRowStillHitsTheItemTapped) {
  std::string tapped;
  const auto button = [&](const char* name) {
    return Button(Action(name, [&tapped, name] { tapped = name; }), Rectangle().frame(30, 20));
  };
  const View row = HStack({button("first"), button("second"), Spacer()});
  struct Case {
    LayoutDirection direction;
    double x;
    const char* expected;
  };
  for (const Case& c :
       {Case{LayoutDirection::LeftToRight, 10, "first"}, Case{LayoutDirection::LeftToRight, 50, "second"},
        Case{LayoutDirection::RightToLeft, 110, "first"}, Case{LayoutDirection::RightToLeft, 70, "second"}}) {
    tapped.clear();
    EXPECT_TRUE(tap(laidOut(row, c.direction), {c.x, 30}));
    EXPECT_EQ(tapped, c.expected) << c.x;
  }
}

TEST(LayoutDirection, FollowsTheFirstPreferredLanguage) {
  struct Case {
    std::vector<std::string> languages;
    LayoutDirection expected;
  };
  for (const Case& c :
       {Case{{"ar"}, LayoutDirection::RightToLeft}, Case{{"he-IL", "en"}, LayoutDirection::RightToLeft},
        Case{{"fa_IR.UTF-8"}, LayoutDirection::RightToLeft}, Case{{"en", "ar"}, LayoutDirection::LeftToRight},
        Case{{"de_DE"}, LayoutDirection::LeftToRight}, Case{{"arn"}, LayoutDirection::LeftToRight},
        Case{{}, LayoutDirection::LeftToRight}}) {
    EXPECT_EQ(layoutDirectionFor(c.languages), c.expected) << (c.languages.empty() ? "" : c.languages[0]);
  }
}

}  // namespace
}  // namespace pellory::ui
