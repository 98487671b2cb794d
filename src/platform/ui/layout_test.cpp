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
     HStack({Text("abcd"), Rectangle()}, {.spacing = 0}),
     {100, 20},
     "Canvas [0,0 100x20]\n"
     "  HStack [0,0 100x20]\n"
     "    Text \"abcd\" [0,4 20x12] color=#000000 font=Inter 10 regular\n"
     "    Rectangle [20,0 80x20] fill=#000000\n"},
    {"FramesCanOverflowTheStack",
     HStack({Rectangle().frame({.maxWidth = 100}), Rectangle().frame({.minWidth = 100})}, {.spacing = 0}),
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
     VStack({Text("a"), Rectangle().frame(5, 12)}),
     {50, 50},
     "Canvas [0,0 50x50]\n"
     "  VStack [22.5,9 5x32]\n"
     "    Text \"a\" [22.5,9 5x12] color=#000000 font=Inter 10 regular\n"
     "    Rectangle [22.5,29 5x12] fill=#000000\n"},
    {"TextUnderTextIsSpacedByATenthOfTheLineRoundedUp",
     VStack({Text("a"), HStack({Text("b"), Spacer(), Text("c").frame(10, 12)})}),
     {50, 50},
     "Canvas [0,0 50x50]\n"
     "  VStack [0,12 50x26]\n"
     "    Text \"a\" [22.5,12 5x12] color=#000000 font=Inter 10 regular\n"
     "    HStack [0,26 50x12]\n"
     "      Text \"b\" [0,26 5x12] color=#000000 font=Inter 10 regular\n"
     "      Spacer [5,32 35x0]\n"
     "      Text \"c\" [42.5,26 5x12] color=#000000 font=Inter 10 regular\n"},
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
     ZStack({Rectangle().frame(30, 10), Rectangle().frame(10, 30)}, {.alignment = Alignment::topLeading()}),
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
    {"LongWordsBreakAfterAHyphen",
     Text("ab-cdefg-hi").frame(40, std::nullopt),
     {100, 100},
     "Canvas [0,0 100x100]\n"
     "  Text \"ab-cdefg-hi\" [30,38 40x24] color=#000000 font=Inter 10 regular lines=ab-|cdefg-hi\n"},
    {"WordsLongerThanALineBreakBetweenCharacters",
     Text("abcdefghij").frame(20, std::nullopt),
     {100, 100},
     "Canvas [0,0 100x100]\n"
     "  Text \"abcdefghij\" [40,32 20x36] color=#000000 font=Inter 10 regular lines=abcd|efgh|ij\n"},
    {"TruncationFillsTheLastLineFromWhatFollows",
     Text("ab-cdefg-hi").lineLimit(1).frame(40, std::nullopt),
     {100, 100},
     "Canvas [0,0 100x100]\n"
     "  Text \"ab-cdefg-hi\" [30,44 40x12] color=#000000 font=Inter 10 regular lines=ab-cdef…\n"},
    {"NewlinesBreakHard",
     Text("a b\nc"),
     {100, 100},
     "Canvas [0,0 100x100]\n"
     "  Text \"a b\nc\" [42.5,38 15x24] color=#000000 font=Inter 10 regular lines=a b|c\n"},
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
     "  VStack [0,11.5 60x17]\n"
     "    Text \"abcdefghijklmnop\" [0,11.5 60x9] color=#000000 font=Inter 7.5 regular\n"
     "    Text \"abcdefghijklmnopqrstuvwxyz\" [0,22.5 60x6] color=#000000 font=Inter 5 regular "
     "lines=abcdefghijklmnopqrstuvw…\n"},
    {"HigherPriorityIsServedFirst",
     HStack({Text("aaaa aaaa"), Text("bbbbbbbb").layoutPriority(1)},
            {.alignment = VerticalAlignment::Top, .spacing = 0}),
     {60, 40},
     "Canvas [0,0 60x40]\n"
     "  HStack [0,8 60x24]\n"
     "    Text \"aaaa aaaa\" [0,8 20x24] color=#000000 font=Inter 10 regular lines=aaaa|aaaa\n"
     "    Text \"bbbbbbbb\" [20,8 40x12] color=#000000 font=Inter 10 regular\n"},
    {"BoldAppliesToTheFontSetBelowIt",
     VStack({Text("a").font(Font::caption()).bold(),
             Text("b").bold().font(Font::system(10, FontWeight::Light))}),
     {40, 40},
     "Canvas [0,0 40x40]\n"
     "  VStack [17,5.8 6x28.4]\n"
     "    Text \"a\" [17,5.8 6x14.4] color=#000000 font=Inter 12 bold\n"
     "    Text \"b\" [17.5,22.2 5x12] color=#000000 font=Inter 10 bold\n"},
    {"ListRowsSpanTheListWithTheirBackgrounds",
     List({Section(Text("Head"), {Text("one").listRowBackground(Color::red()).id("r1"), Text("two")})}),
     {60, 80},
     "Canvas [0,0 60x80]\n"
     "  List [0,0 60x80]\n"
     "    Section [0,0 60x68]\n"
     "      Text \"Head\" [8,0 20x12] color=#000000 font=Inter 10 regular\n"
     "      Color [0,16 60x24] layer=listRowBackground fill=#ff383c\n"
     "      Text \"one\" #r1 [8,22 15x12] color=#000000 font=Inter 10 regular\n"
     "      Text \"two\" [8,50 15x12] color=#000000 font=Inter 10 regular\n"},
    {"TabViewShowsTheSelectedPage",
     TabView(2, {Text("a").tag(1), Text("b").tag(2), Text("c").tag(3)}),
     {40, 40},
     "Canvas [0,0 40x40]\n"
     "  TabView [0,0 40x40] pages=3 selection=2\n"
     "    Text \"b\" tag=2 [17.5,14 5x12] color=#000000 font=Inter 10 regular\n"},
    {"NavigationStackShowsTheTitleAbove",
     NavigationStack(Text("body").navigationTitle("Title")),
     {60, 60},
     "Canvas [0,0 60x60]\n"
     "  NavigationStack [0,0 60x60]\n"
     "    Text \"Title\" [8,0 37.5x18] color=#000000 font=Inter 15 semibold\n"
     "    Text \"body\" [0,20 20x12] color=#000000 font=Inter 10 regular navigationTitle=Title\n"},
    {"ScrollViewScrolledToTheBottomStrip",
     ScrollView(VStack({Text("1"), Text("2"), Text("3"),
                        Rectangle().fill(Color::clear()).frame(std::nullopt, 1).id("end")},
                       {.alignment = HorizontalAlignment::Leading, .spacing = 0}),
                {.scrolledTo = "end"}),
     {20, 30},
     "Canvas [0,0 20x30]\n"
     "  ScrollView [0,0 20x30] showsIndicators=true\n"
     "    VStack [0,0 20x37] transform=[1 0 0 1 0 -7]\n"
     "      Text \"1\" [0,0 5x12] transform=[1 0 0 1 0 -7] color=#000000 font=Inter 10 regular\n"
     "      Text \"2\" [0,12 5x12] transform=[1 0 0 1 0 -7] color=#000000 font=Inter 10 regular\n"
     "      Text \"3\" [0,24 5x12] transform=[1 0 0 1 0 -7] color=#000000 font=Inter 10 regular\n"
     "      Rectangle #end [0,36 20x1] opacity=0 transform=[1 0 0 1 0 -7] fill=#00000000\n"},
    {"PresentedAlertCoversTheCanvas",
     Text("x").alert("Need", true, {AlertButton{"OK", AlertButton::Role::Cancel, {}}},
                     Action("dismiss", [] {})),
     {80, 80},
     "Canvas [0,0 80x80]\n"
     "  Text \"x\" [37.5,34 5x12] color=#000000 font=Inter 10 regular\n"
     "  Alert [0,0 80x80]\n"
     "    ZStack [0,0 80x80]\n"
     "      Color [0,0 80x80] opacity=0.92 fill=#ffffffeb\n"
     "      VStack [16,3.6 48x72.8]\n"
     "        Text \"Need\" [23,3.6 34x20.4] color=#000000 font=Inter 17 semibold\n"
     "        Button [16,36 48x40.4] action=\"alert OK\"\n"
     "          Capsule [16,36 48x40.4] layer=background opacity=0.25 fill=#8e8e9340\n"
     "          Text \"OK\" [31.5,46 17x20.4] color=#000000 font=Inter 17 semibold\n"},
    {"GeometryReaderBuildsForTheOfferedSize",
     GeometryReader([](Size size) { return Text(std::to_string(static_cast<int>(size.width))); }),
     {50, 20},
     "Canvas [0,0 50x20]\n"
     "  GeometryReader [0,0 50x20]\n"
     "    Text \"50\" [0,0 10x12] color=#000000 font=Inter 10 regular\n"},
    {"AccessoryBackdropIsRoundOnCircularFamilies",
     AccessoryWidgetBackground().environment(
         [](Environment& env) { env.widgetFamily = base::WidgetFamily::accessoryCircular; }),
     {30, 30},
     "Canvas [0,0 30x30]\n"
     "  Circle [0,0 30x30] opacity=0.14 fill=#ffffff24\n"},
};

INSTANTIATE_TEST_SUITE_P(Trees, LayoutRules, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<Case>& info) { return info.param.name; });

TEST(SafeArea, OnlyViewsThatIgnoreItReachTheScreenEdge) {
  FixedAdvanceTextMeasurer measurer;
  LayoutOptions options;
  options.safeArea = {10, 0, 10, 0};
  View view = ZStack({View(Color::red()).ignoresSafeArea(Edge::Top), Text("a")}).font(Font::system(10));
  EXPECT_EQ(dumpText(layout(view, {20, 40}, Environment{}, measurer, options)),
            "Canvas [0,0 20x40]\n"
            "  ZStack [0,10 20x20]\n"
            "    Color [0,0 20x30] fill=#ff383c ignoresSafeArea=true\n"
            "    Text \"a\" [7.5,14 5x12] color=#000000 font=Inter 10 regular\n");
}

TEST(TabView, DrawsADotPerPageOnlyWhenThereAreSeveral) {
  FixedAdvanceTextMeasurer measurer;
  auto dots = [&](int pages) {
    std::vector<View> views;
    for (int i = 0; i < pages; ++i) views.push_back(Text("page").tag(i));
    auto record = layout(TabView(0, views), {100, 100}, Environment{}, measurer);
    int count = 0;
    for (const auto& op : record.operations) {
      const auto* fill = std::get_if<FillShape>(&op);
      if (fill && fill->geometry.shape.kind == ShapeKind::Circle) ++count;
    }
    return count;
  };
  EXPECT_EQ(dots(3), 3);
  EXPECT_EQ(dots(1), 0);
}

TEST(Dumps, JsonCarriesTheSameNodes) {
  FixedAdvanceTextMeasurer measurer;
  View view = Button(Action("go", [] {}), Text("Go").id("label")).font(Font::system(10));
  EXPECT_EQ(
      dumpJSON(layout(view, {20, 20}, Environment{}, measurer)),
      R"({"canvas":{"width":20.0,"height":20.0},"nodes":[)"
      R"({"role":"Canvas","frame":[0.0,0.0,20.0,20.0],"parent":-1,"opacity":1.0,"hitTestable":true},)"
      R"({"role":"Button","frame":[5.0,4.0,10.0,12.0],"parent":0,"opacity":1.0,"hitTestable":true,"action":"go"},)"
      R"({"role":"Text","text":"Go","id":"label","frame":[5.0,4.0,10.0,12.0],"parent":1,"opacity":1.0,)"
      R"("hitTestable":true,"attributes":{"color":"#000000","font":"Inter 10 regular"}}],)"
      R"("accessibility":[{"label":"Go","traits":["button"],"actions":["go"],"frame":[5.0,4.0,10.0,12.0]}]})");
}

TEST(Dumps, JsonCarriesATextWholeWithANulCharacter) {
  FixedAdvanceTextMeasurer measurer;
  const std::string json =
      dumpJSON(layout(Text(std::string("before\0after", 12)), {80, 20}, Environment{}, measurer));
  EXPECT_NE(json.find(R"("text":"before\u0000after")"), std::string::npos) << json;
}

TEST(Inspection, FindsByTextRoleAndId) {
  FixedAdvanceTextMeasurer measurer;
  auto record = layout(VStack({Text("a").id("first"), Text("b"), Circle().frame(4, 4).id("dot")}), {40, 40},
                       Environment{}, measurer);
  EXPECT_EQ(findByText(record, "b"), std::vector<int>{3});
  EXPECT_EQ(findByRole(record, "Text"), (std::vector<int>{2, 3}));
  EXPECT_EQ(findById(record, "dot"), std::vector<int>{4});
  EXPECT_TRUE(findByText(record, "c").empty());
}

}  // namespace
}  // namespace pellory::ui
