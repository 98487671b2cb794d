#include "platform/ui/hit_test.h"

#include <gtest/gtest.h>

#include "platform/ui/layout.h"

namespace pellory::ui {
namespace {

View button(const char* name, View label) {
  return Button(Action(name, [] {}), std::move(label));
}

// The description of the action a tap at `point` runs, "" for none.
std::string tapped(const View& view, Point point) {
  FixedAdvanceTextMeasurer measurer;
  auto record = layout(view.font(Font::system(10)), {40, 40}, Environment{}, measurer);
  auto hit = hitTest(record, point);
  if (!hit || hit->handler < 0) return "";
  return record.nodes[static_cast<std::size_t>(hit->handler)].action.description;
}

struct Case {
  const char* name;
  View view;
  Point point;
  const char* action;
};

class HitTesting : public testing::TestWithParam<Case> {};

TEST_P(HitTesting, FindsTheFrontMostHandler) {
  EXPECT_EQ(tapped(GetParam().view, GetParam().point), GetParam().action);
}

View square(const char* name) {
  return button(name, Rectangle().frame(40, 40));
}
View overlapping() {
  return ZStack({square("back"), button("front", Rectangle().frame(20, 20))});
}

const Case kCases[] = {
    {"TopLeadingEdgeIsInside", square("A"), {0, 0}, "A"},
    {"JustBeforeTheFarEdgeIsInside", square("A"), {39.99, 39.99}, "A"},
    {"FarEdgeIsOutside", square("A"), {40, 20}, ""},
    {"FrontWinsWhereTheyOverlap", overlapping(), {20, 20}, "front"},
    {"BackTakesWhatTheFrontLeaves", overlapping(), {2, 2}, "back"},
    {"NearlyTransparentStillTakesTaps",
     ZStack({square("back"), square("invisible").opacity(1e-21)}),
     {20, 20},
     "invisible"},
    {"FullyTransparentLetsTapsThrough",
     ZStack({square("back"), square("hidden").opacity(0)}),
     {20, 20},
     "back"},
    {"ClearFillLetsTapsThrough", ZStack({square("back"), button("clear", Color::clear())}), {20, 20}, "back"},
    {"DisabledHitTestingLetsTapsThrough",
     ZStack({square("back"), square("disabled").allowsHitTesting(false)}),
     {20, 20},
     "back"},
    {"CircleMissesItsFrameCorners", button("round", Circle().frame(40, 40)), {3, 3}, ""},
    {"CircleTakesItsMiddle", button("round", Circle().frame(40, 40)), {20, 20}, "round"},
    {"EmptyPartOfALabelMisses", button("row", HStack({Text("a"), Spacer()}).frame(40, 40)), {30, 20}, ""},
    {"ContentShapeCoversTheWholeLabel",
     button("row", HStack({Text("a"), Spacer()}).frame(40, 40).contentShape(Rectangle())),
     {30, 20},
     "row"},
    {"TextTakesTapsOverItsFrame", button("label", Text("abc")), {20, 20}, "label"},
    {"OffsetMovesTheTapArea", button("moved", Rectangle().frame(10, 10)).offset(15, 0), {35, 20}, "moved"},
    {"TapGestureHandlesLikeAButton",
     Rectangle().frame(40, 40).onTapGesture(Action("gesture", [] {})),
     {5, 5},
     "gesture"},
    {"ClippedAwayPartTakesNoTaps",
     ZStack(
         {square("back"), button("clipped", Rectangle().frame(40, 80)).frame(40, 20).clipShape(Rectangle())}),
     {20, 35},
     "back"},
    {"VisiblePartOfAClippedViewTakesTaps",
     ZStack(
         {square("back"), button("clipped", Rectangle().frame(40, 80)).frame(40, 20).clipShape(Rectangle())}),
     {20, 20},
     "clipped"},
    {"ALeafWithoutHandlerBlocksWhatIsBehind",
     ZStack({square("back"), Rectangle().frame(20, 20)}),
     {20, 20},
     ""},
};

INSTANTIATE_TEST_SUITE_P(Scenes, HitTesting, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<Case>& info) { return info.param.name; });

TEST(Tap, RunsTheActionUnderThePoint) {
  FixedAdvanceTextMeasurer measurer;
  int taps = 0;
  auto record =
      layout(Button(Action("count", [&] { ++taps; }), Rectangle().frame(20, 20)), {40, 40}, {}, measurer);
  EXPECT_TRUE(tap(record, {20, 20}));
  EXPECT_FALSE(tap(record, {1, 1}));
  EXPECT_EQ(taps, 1);
}

TEST(SubmitText, ReachesTheTextFieldLinkUnderThePoint) {
  FixedAdvanceTextMeasurer measurer;
  std::string submitted;
  View view = HStack(
      {TextFieldLink([&](std::string text) { submitted = std::move(text); }, Rectangle().frame(20, 20)),
       button("plain", Rectangle().frame(20, 20))},
      {.spacing = 0});
  auto record = layout(view, {40, 20}, {}, measurer);
  EXPECT_FALSE(submitText(record, {30, 10}, "ignored"));
  EXPECT_FALSE(tap(record, {10, 10}));
  EXPECT_TRUE(submitText(record, {10, 10}, "Plan my day"));
  EXPECT_EQ(submitted, "Plan my day");
}

}  // namespace
}  // namespace pellory::ui
