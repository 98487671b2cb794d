#include "platform/ui/view_archive.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/ui/hit_test.h"
#include "platform/ui/inspect.h"
#include "platform/ui/layout.h"

namespace pellory::ui {
namespace {

using ::testing::HasSubstr;

constexpr Size kCanvas{160, 120};

// The laid-out tree of the view as dumps print it: frames, texts, colours, fonts, actions, attributes.
std::string laidOut(const View& view, const Environment& environment) {
  FixedAdvanceTextMeasurer measurer;
  return dumpJSON(layout(view, kCanvas, environment, measurer));
}

View throughArchive(const View& view, const Environment& environment,
                    std::function<void(const std::string&)> runAction = {}) {
  const base::Result<std::string> archive = archiveView(view, environment, kCanvas);
  EXPECT_TRUE(archive) << archive.error().message;
  base::Result<View> back = unarchiveView(archive ? *archive : "", std::move(runAction));
  EXPECT_TRUE(back) << back.error().message;
  return back ? *back : EmptyView();
}

struct Body {
  View body(const Environment& environment) const {
    return Text(environment.colorScheme == ColorScheme::Dark ? "dark" : "light");
  }
};

struct Case {
  const char* name;
  View view;
};

class ArchivedView : public testing::TestWithParam<Case> {};

// Whatever a view is made of, the host lays out from its archive exactly what the view itself gives.
TEST_P(ArchivedView, LaysOutAsTheViewItself) {
  Environment environment;
  environment.colorScheme = ColorScheme::Dark;
  environment.preferredLanguages = {"de"};
  EXPECT_EQ(laidOut(throughArchive(GetParam().view, environment), environment),
            laidOut(GetParam().view, environment));
}

const Case kCases[] = {
    {"StacksAndSpacers",
     VStack({Text("a"), Spacer(3),
             HStack({Text("b"), Spacer(), Text("c")}, {.alignment = VerticalAlignment::Top, .spacing = 2.5})},
            {.alignment = HorizontalAlignment::Leading})},
    {"ZStackFramesAndPadding",
     ZStack(
         {Color::red(), Text("x").frame(30, std::nullopt, Alignment::bottomTrailing()).padding(Edge::Top, 4)},
         {.alignment = Alignment::topLeading()})
         .frame({.minWidth = 10, .maxWidth = kInfinity, .idealHeight = 40})
         .padding()},
    {"TextAttributes",
     LocalizedText("%lld out of %lld", {2LL, 5LL})
         .font(Font::caption().bold().design(FontDesign::Rounded))
         .fontWeight(FontWeight::Heavy)
         .foregroundStyle(Color::named("Color-5").opacity(0.35))
         .lineLimit(2)
         .multilineTextAlignment(TextAlignment::Center)
         .minimumScaleFactor(0.5)
         .strikethrough({.active = true, .pattern = LinePattern::Dash, .color = Color::white()})},
    {"ShapesAndStyles",
     HStack({Circle().trim(0.1, 0.9).stroke(
                 Color::rgba(0.2, 0.4, 0.6, 0.8),
                 StrokeStyle{.lineWidth = 3, .lineCap = LineCap::Round, .dash = {2, 1}}),
             RoundedRectangle(6, CornerStyle::Continuous)
                 .fill(LinearGradient{
                     {Color::black(), Color::pink()}, UnitPoint::leading(), UnitPoint::trailing()}),
             Capsule().strokeBorder(Material::Thin, 2), Ellipse().inset(2), AccessoryWidgetBackground()})},
    {"EffectsAndLayers", Image("checkmark")
                             .resizable()
                             .frame(20, 20)
                             .opacity(0.5)
                             .scaleEffect(1.5, 0.5, UnitPoint::topLeading())
                             .rotationEffect(Angle::degrees(-90))
                             .offset(3, -2)
                             .transformEffect(AffineTransform::translation(1, 2))
                             .clipShape(Circle())
                             .shadow(Color::black(), 2, 1, 1)
                             .contentShape(Rectangle())
                             .allowsHitTesting(false)
                             .id("mark")
                             .tag(3)
                             .layoutPriority(1)
                             .ignoresSafeArea(Edge::Top)
                             .background(Color::gray(), Alignment::top())
                             .overlay(Text("o"))
                             .containerBackground(Color::indigo())
                             .transition(Transition::opacity())
                             .animation(Animation::defaultAnimation(), "done")
                             .fixedSize({.vertical = false})},
    {"BodiesAndReaders",
     VStack({View(Body{}), EnvironmentReader([](const Environment& environment) {
               return Text(environment.preferredLanguages.front());
             }),
             GeometryReader([](Size size) { return Text(std::to_string(static_cast<int>(size.width))); })})},
    {"ContainersAndButtons",
     NavigationStack(
         TabView(1, {Text("first").tag(0),
                     ScrollView(List({Section(Text("head"), {Button(Action("row", [] {}), Text("row"))
                                                                 .listRowBackground(Color::white())})}),
                                {.axis = Axis::Vertical, .showsIndicators = false, .scrolledTo = "row"})
                         .navigationTitle("Title")
                         .tag(1)}))
         .alert("Alert", true,
                {{.title = "OK", .role = AlertButton::Role::Cancel, .action = Action("ok", [] {})}},
                Action("dismiss", [] {}))},
    {"Spinner", ProgressView().onTapGesture(Action("spin", [] {}))},
    {"Accessibility",
     VStack({Text("t")
                 .accessibilityLabel(LocalizedString{"%lld of %lld", {2LL, 5LL}})
                 .accessibilityValue("v")
                 .accessibilityHint("h")
                 .accessibilityAddTraits(AccessibilityTrait::header | AccessibilityTrait::selected)
                 .accessibilityRemoveTraits(AccessibilityTrait::staticText),
             Image("plus").accessibilityHidden(true), Image("xmark"),
             HStack({Text("a"), Button(Action("b", [] {}), Text("b"))})
                 .accessibilityElement(AccessibilityChildBehavior::combine)
                 .accessibilityAction("Delete", Action("delete", [] {})),
             VStack({Text("c")})
                 .accessibilityElement(AccessibilityChildBehavior::contain)
                 .accessibilityAddTraits(AccessibilityTrait::modal)})},
};

INSTANTIATE_TEST_SUITE_P(Views, ArchivedView, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<Case>& info) { return info.param.name; });

TEST(ViewArchive, ATapOnTheHostsViewHandsTheActionsDescriptionBack) {
  bool ranInExtension = false;
  const View view = Button(Action("UpdateGoalIntent coreDataObjectID=G1", [&] { ranInExtension = true; }),
                           Rectangle().frame(40, 40));
  std::vector<std::string> handedBack;
  const View host =
      throughArchive(view, {}, [&](const std::string& description) { handedBack.push_back(description); });
  FixedAdvanceTextMeasurer measurer;
  const LayoutRecord record = layout(host, kCanvas, {}, measurer);
  const std::optional<HitTestResult> hit = hitTest(record, {80, 60});
  ASSERT_TRUE(hit && hit->handler >= 0);
  record.nodes[static_cast<std::size_t>(hit->handler)].action();
  EXPECT_EQ(handedBack, std::vector<std::string>{"UpdateGoalIntent coreDataObjectID=G1"});
  EXPECT_FALSE(ranInExtension);
}

struct Wobble final : GeometryEffect {
  AffineTransform effectValue(Size) const override { return AffineTransform::translation(1, 0); }
  std::string description() const override { return "Wobble"; }
};

TEST(ViewArchive, RefusesWhatADescriptionCannotCarry) {
  const struct {
    View view;
    const char* reason;
  } cases[] = {
      {Text("x").geometryEffect(Wobble{}), "geometry effect cannot be archived (Wobble)"},
      {TextFieldLink([](std::string) {}, Text("type")), "text field link cannot be archived"},
  };
  for (const auto& [view, reason] : cases) {
    const base::Result<std::string> archive = archiveView(VStack({view}), {}, kCanvas);
    ASSERT_FALSE(archive);
    EXPECT_THAT(archive.error().message, HasSubstr(reason));
  }
}

TEST(ViewArchive, AMalformedArchiveIsAnErrorNamingWhatIsWrong) {
  const struct {
    const char* archive;
    const char* error;
  } cases[] = {
      {"{\"t\":\"stack\"", "no JSON"},
      {"[]", "expected an object"},
      {R"({"t":"sphere"})", "unknown view \"sphere\""},
      {R"({"t":"spacer"})", "missing \"minLength\""},
      {R"({"t":"zstack","alignment":[7,0],"children":[]})", "out of range"},
      {R"({"t":"zstack","alignment":[1.5,0],"children":[]})", "expected an integer"},
      {R"({"t":"env","set":{"gravity":1},"child":{"t":"empty"}})", "unknown environment value \"gravity\""},
  };
  for (const auto& [archive, error] : cases) {
    const base::Result<View> view = unarchiveView(archive, {});
    ASSERT_FALSE(view) << archive;
    EXPECT_THAT(view.error().message, HasSubstr(error)) << archive;
  }
}

}  // namespace
}  // namespace pellory::ui
