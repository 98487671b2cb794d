#include "platform/ui/layout.h"

#include <gtest/gtest.h>

#include "platform/ui/inspect.h"

namespace pellory::ui {
namespace {

// Every character is 5 points wide and every line 12 points high at this size.
View small(View view) {
  return view.font(Font::system(10));
}

struct Case {
  const char* name;
  View view;
  Size canvas;
  const char* dump;
};

class LayoutRules : public testing::TestWithParam<Case> {};

TEST_P(LayoutRules, DumpsAsExpected) {
  FixedAdvanceTextMeasurer measurer;
  auto record = layout(small(GetParam().view), GetParam().canvas, Environment{}, measurer);
  EXPECT_EQ(dumpText(record), GetParam().dump);
}

const Case kCases[] = {
    {"LeastFlexibleChildIsServedFirst",
     HStack(VerticalAlignment::Center, 0, {Text("abcd"), Rectangle()}),
     {100, 20},
     "Canvas [0,0 100x20]\n"
     "  HStack [0,0 100x20]\n"
     "    Text \"abcd\" [0,4 20x12] color=#000000 font=Inter 10 regular\n"
     "    Rectangle [20,0 80x20] fill=#000000\n"},
    {"FramesCanOverflowTheStack",
     HStack(VerticalAlignment::Center, 0,
            {Rectangle().frame({.maxWidth = 100}), Rectangle().frame({.minWidth = 100})}),
     {150, 10},
     "Canvas [0,0 150x10]\n"
     "  HStack [-12.5,0 175x10]\n"
     "    Rectangle [-12.5,0 75x10] fill=#000000\n"
     "    Rectangle [62.5,0 100x10] fill=#000000\n"},
    {"SpacerTakesTheRestWithoutSpacing",
     HStack({Text("a"), Spacer(), Text("b")}),
     {100, 20},
     "Canvas [0,0 100x20]\n"
     "  HStack [0,4 100x12]\n"
     "    Text \"a\" [0,4 5x12] color=#000000 font=Inter 10 regular\n"
     "    Spacer [5,10 90x0]\n"
     "    Text \"b\" [95,4 5x12] color=#000000 font=Inter 10 regular\n"},
    {"DefaultSpacingBetweenOtherChildren",
     VStack({Text("a"), Text("b")}),
     {50, 50},
     "Canvas [0,0 50x50]\n"
     "  VStack [22.5,9 5x32]\n"
     "    Text \"a\" [22.5,9 5x12] color=#000000 font=Inter 10 regular\n"
     "    Text \"b\" [22.5,29 5x12] color=#000000 font=Inter 10 regular\n"},
    {"SpacerKeepsItsMinimumLength",
     HStack({Text("ab"), Spacer(30)}).fixedSize(),
     {100, 20},
     "Canvas [0,0 100x20]\n"
     "  HStack [30,4 40x12]\n"
     "    Text \"ab\" [30,4 10x12] color=#000000 font=Inter 10 regular\n"
     "    Spacer [40,10 30x0]\n"},
    {"FixedFrameAlignsItsChild",
     Text("abc").frame(60, 40, Alignment::bottomTrailing()),
     {100, 100},
     "Canvas [0,0 100x100]\n"
     "  Text \"abc\" [65,58 15x12] color=#000000 font=Inter 10 regular\n"},
    {"InfiniteMaxWidthFillsTheOffer",
     Text("ab").frame({.maxWidth = kInfinity, .alignment = Alignment::leading()}).background(Color::red()),
     {100, 30},
     "Canvas [0,0 100x30]\n"
     "  Color [0,9 100x12] layer=background fill=#ff383c\n"
     "  Text \"ab\" [0,9 10x12] color=#000000 font=Inter 10 regular\n"},
    {"PaddingGrowsTheChild",
     Text("ab").padding(Edge::Horizontal, 4).padding(Edge::Top, 2).background(Color::red()),
     {40, 40},
     "Canvas [0,0 40x40]\n"
     "  Color [11,13 18x14] layer=background fill=#ff383c\n"
     "  Text \"ab\" [15,15 10x12] color=#000000 font=Inter 10 regular\n"},
    {"OverlayIsOfferedThePrimarySize",
     Rectangle().frame(40, 40).overlay(Text("x"), Alignment::bottomTrailing()),
     {40, 40},
     "Canvas [0,0 40x40]\n"
     "  Rectangle [0,0 40x40] fill=#000000\n"
     "  Text \"x\" [35,28 5x12] layer=overlay color=#000000 font=Inter 10 regular\n"},
    {"ZStackTakesTheLargestChild",
     ZStack(Alignment::topLeading(), {Rectangle().frame(30, 10), Rectangle().frame(10, 30)}),
     {50, 50},
     "Canvas [0,0 50x50]\n"
     "  ZStack [10,10 30x30]\n"
     "    Rectangle [10,10 30x10] fill=#000000\n"
     "    Rectangle [10,10 10x30] fill=#000000\n"},
    {"TextWrapsAtSpaces",
     Text("one two three").frame(40, std::nullopt),
     {100, 100},
     "Canvas [0,0 100x100]\n"
     "  Text \"one two three\" [32.5,38 35x24] color=#000000 font=Inter 10 regular lines=one two|three\n"},
    {"LineLimitEndsWithAnEllipsis",
     Text("one two three").lineLimit(1).frame(40, std::nullopt),
     {100, 100},
     "Canvas [0,0 100x100]\n"
     "  Text \"one two three\" [30,44 40x12] color=#000000 font=Inter 10 regular lines=one two…\n"},
    {"MinimumScaleFactorShrinksBeforeTruncating",
     VStack({Text("abcdefghijklmnop").lineLimit(1).minimumScaleFactor(0.5),
             Text("abcdefghijklmnopqrstuvwxyz").lineLimit(1).minimumScaleFactor(0.5)})
         .frame(60, std::nullopt),
     {60, 40},
     "Canvas [0,0 60x40]\n"
     "  VStack [0,8.5 60x23]\n"
     "    Text \"abcdefghijklmnop\" [0,8.5 60x9] color=#000000 font=Inter 7.5 regular\n"
     "    Text \"abcdefghijklmnopqrstuvwxyz\" [0,25.5 60x6] color=#000000 font=Inter 5 regular "
     "lines=abcdefghijklmnopqrstuvw…\n"},
    {"HigherPriorityIsServedFirst",
     HStack(VerticalAlignment::Top, 0, {Text("aaaa aaaa"), Text("bbbbbbbb").layoutPriority(1)}),
     {60, 40},
     "Canvas [0,0 60x40]\n"
     "  HStack [0,8 60x24]\n"
     "    Text \"aaaa aaaa\" [0,8 20x24] color=#000000 font=Inter 10 regular lines=aaaa|aaaa\n"
     "    Text \"bbbbbbbb\" [20,8 40x12] color=#000000 font=Inter 10 regular\n"},
};

INSTANTIATE_TEST_SUITE_P(Trees, LayoutRules, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<Case>& info) { return info.param.name; });

}  // namespace
}  // namespace pellory::ui
