#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "platform/ui/accessibility_elements.h"
#include "platform/ui/hit_test.h"
#include "platform/ui/inspect.h"
#include "platform/ui/layout.h"

namespace pellory::ui {
namespace {

using Trait = AccessibilityTrait;
using Children = AccessibilityChildBehavior;

constexpr Size kCanvas{120, 60};

View full(View view, Alignment alignment) {
  return view.frame(FlexibleFrame{.maxWidth = kInfinity, .maxHeight = kInfinity, .alignment = alignment});
}

// German for the texts the cases localise, so that a case shows whether a text went through the table.
std::shared_ptr<const resources::ResourceBundle> germanStrings() {
  resources::StringTable german({{"Add", "Hinzufügen"},
                                 {"Done", "Erledigt"},
                                 {"In progress", "Läuft"},
                                 {"%lld of %lld", "%lld von %lld"}});
  return std::make_shared<const resources::ResourceBundle>(
      resources::ColorCatalog{}, std::map<std::string, resources::StringTable>{{"de", german}});
}

std::string elementsOf(const View& view, LayoutDirection direction = LayoutDirection::LeftToRight) {
  FixedAdvanceTextMeasurer measurer;
  Environment environment;
  environment.layoutDirection = direction;
  environment.preferredLanguages = {"de"};
  environment.resources = germanStrings();
  return dumpAccessibility(
      accessibilityElements(layout(view.font(Font::system(10)), kCanvas, environment, measurer)));
}

const Action kGo("go", [] {});

struct Case {
  const char* name;
  View view;
  const char* elements;               // left to right
  const char* rightToLeft = nullptr;  // when it differs
};

class AccessibilityRules : public testing::TestWithParam<Case> {};

TEST_P(AccessibilityRules, ReadsAsExpected) {
  EXPECT_EQ(elementsOf(GetParam().view), GetParam().elements);
  if (GetParam().rightToLeft) {
    EXPECT_EQ(elementsOf(GetParam().view, LayoutDirection::RightToLeft), GetParam().rightToLeft);
  }
}

const Case kCases[] = {
    {"ATextReadsItsString", Text("Hello"), "\"Hello\" traits=staticText [47.5,24 25x12]\n"},
    {"ASymbolReadsItsSpokenNameThroughTheStringTable", Image("plus"),
     "\"Hinzufügen\" traits=image [55.5,25.5 9x9]\n"},
    {"AnUnknownSymbolSaysNothing", Image("no.such.symbol"), ""},
    {"AButtonTakesItsLabelFromItsContent", Button(kGo, HStack({Image("plus"), Text("New")}, {.spacing = 2})),
     "\"Hinzufügen, New\" traits=button actions=\"go\" [47,24 26x12]\n"},
    {"DecorationAndHiddenViewsAreNotRead",
     VStack({Image("sparkles").accessibilityHidden(true), Text("a"),
             VStack({Text("b"), Text("c")}).background(Text("behind")).accessibilityHidden(true)}),
     "\"a\" traits=staticText [57.5,16 5x12]\n"},
    {"FullyTransparentViewsAreNotReadNearlyTransparentOnesAre",
     VStack({Text("gone").opacity(0), Text("faint").opacity(1e-21),
             Text("clear").foregroundStyle(Color::clear())},
            {.spacing = 0}),
     "\"faint\" traits=staticText [47.5,24 25x12]\n"},
    {"TopToBottomThenLeadingToTrailing",
     ZStack({full(Text("4"), Alignment::bottomTrailing()), full(Text("1"), Alignment::topLeading()),
             full(Text("3"), Alignment::bottomLeading()), full(Text("2"), Alignment::topTrailing())}),
     "\"1\" traits=staticText [0,0 5x12]\n"
     "\"2\" traits=staticText [115,0 5x12]\n"
     "\"3\" traits=staticText [0,48 5x12]\n"
     "\"4\" traits=staticText [115,48 5x12]\n",
     "\"1\" traits=staticText [115,0 5x12]\n"
     "\"2\" traits=staticText [0,0 5x12]\n"
     "\"3\" traits=staticText [115,48 5x12]\n"
     "\"4\" traits=staticText [0,48 5x12]\n"},
    {"ElementsBesideEachOtherReadAsOneLineThoughTheyStartApart",
     HStack({Text("small"), Text("big").font(Font::system(20))}, {.alignment = VerticalAlignment::Bottom}),
     "\"small\" traits=staticText [28.5,30 25x12]\n"
     "\"big\" traits=staticText [61.5,18 30x24]\n",
     "\"small\" traits=staticText [66.5,30 25x12]\n"
     "\"big\" traits=staticText [28.5,18 30x24]\n"},
    {"AContainersElementsAreReadTogether",
     HStack({VStack({Text("a1"), Text("a2"), Text("a3")}, {.spacing = 0}),
             VStack({Text("b1"), Text("b2")}, {.spacing = 0})}),
     "\"a1\" traits=staticText [46,12 10x12]\n"
     "\"a2\" traits=staticText [46,24 10x12]\n"
     "\"a3\" traits=staticText [46,36 10x12]\n"
     "\"b1\" traits=staticText [64,18 10x12]\n"
     "\"b2\" traits=staticText [64,30 10x12]\n",
     "\"a1\" traits=staticText [64,12 10x12]\n"
     "\"a2\" traits=staticText [64,24 10x12]\n"
     "\"a3\" traits=staticText [64,36 10x12]\n"
     "\"b1\" traits=staticText [46,18 10x12]\n"
     "\"b2\" traits=staticText [46,30 10x12]\n"},
    {"CombineJoinsLabelsTraitsAndActions",
     HStack({Text("Buy milk"), Image("checkmark"), Button(kGo, Text("Tick"))})
         .accessibilityElement(Children::combine),
     "\"Buy milk, Checkmark, Tick\" traits=button actions=\"go\" [17.25,24 85.5x12]\n"},
    {"OwnLabelAndValueWinOverWhatIsInside",
     HStack({Text("Buy milk"), Image("checkmark")})
         .accessibilityLabel("Buy oat milk")
         .accessibilityValue(LocalizedString{"Done"}),
     "\"Buy oat milk\" traits=image,staticText value=\"Erledigt\" [31.25,24 57.5x12]\n"},
    {"IgnoreSaysOnlyWhatItsModifiersGive",
     VStack({Text("x"), Text("y")})
         .accessibilityElement()
         .accessibilityLabel("Z")
         .accessibilityAddTraits(Trait::header),
     "\"Z\" traits=header [57.5,17 5x26]\n"},
    {"AContainerAddsItsTraitsToTheElementsInside",
     VStack({Text("x"), Button(kGo, Text("y"))}).accessibilityAddTraits(Trait::selected),
     "\"x\" traits=selected,staticText [57.5,14 5x12]\n"
     "\"y\" traits=button,selected actions=\"go\" [57.5,34 5x12]\n"},
    {"TraitsCanBeRemoved", Text("t").accessibilityRemoveTraits(Trait::staticText), "\"t\" [57.5,24 5x12]\n"},
    {"TheOutermostLabelWins", Text("x").accessibilityLabel("inner").accessibilityLabel("outer"),
     "\"outer\" traits=staticText [57.5,24 5x12]\n"},
    {"HintsFormatsAndCustomActions",
     Text("Row")
         .accessibilityValue(LocalizedString{"%lld of %lld", {2LL, 5LL}})
         .accessibilityHint("Cannot be ticked ahead")
         .accessibilityAction("Delete", Action("delete row", [] {})),
     "\"Row\" traits=staticText value=\"2 von 5\" hint=\"Cannot be ticked ahead\" actions=\"Delete\" "
     "[52.5,24 15x12]\n"},
    {"AModalContainerIsAllThatIsRead",
     ZStack({Text("behind"), VStack({Text("front")}).accessibilityAddTraits(Trait::modal)}),
     "\"front\" traits=staticText [47.5,24 25x12]\n"},
    {"AnAlertIsModalAndItsTitleAHeader",
     Text("page").alert("Title", true, {{.title = "OK", .role = AlertButton::Role::Cancel}},
                        Action("dismiss", [] {})),
     "\"Title\" traits=header,staticText [38.75,-6.4 42.5x20.4]\n"
     "\"OK\" traits=button actions=\"alert OK\" [16,26 88x40.4]\n"},
    {"ANavigationTitleIsAHeader", NavigationStack(Text("body").navigationTitle("Today")),
     "\"Today\" traits=header,staticText [8,0 37.5x18]\n"
     "\"body\" traits=staticText [0,20 20x12]\n"},
    {"WhatTapsCannotReachOffersNoAction",
     Button(kGo, HStack({Button(Action("inner", [] {}), Text("i")).allowsHitTesting(false), Text("t")})),
     "\"i, t\" traits=button actions=\"go\" [51,24 18x12]\n"},
    {"ASpinnerIsInProgress", ProgressView(), "\"Läuft\" traits=updatesFrequently [50,20 20x20]\n"},
    {"FramesAreWhereTheViewIsDrawn", Text("x").offset(10, -4).scaleEffect(2),
     "\"x\" traits=staticText [75,10 10x24]\n", "\"x\" traits=staticText [35,10 10x24]\n"},
    {"WhatIsScrolledAwayIsNotRead",
     ScrollView(VStack({Text("top").frame(std::nullopt, 70), Text("below")}, {.spacing = 0})),
     "\"top\" traits=staticText [52.5,29 15x12]\n"},
};

INSTANTIATE_TEST_SUITE_P(Cases, AccessibilityRules, testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(SpokenSymbolNames, EverySymbolWeDrawHasOne) {
  for (const std::string& name : systemSymbolNames()) EXPECT_TRUE(spokenSymbolName(name)) << name;
  EXPECT_EQ(spokenSymbolName("checkmark"), "Checkmark");
  EXPECT_EQ(spokenSymbolName("plus"), "Add");
}

// What a page does with an element: a tap at the centre of its frame runs what it says it runs.
TEST(AccessibilityElements, ATapAtAnElementsCentreRunsItsAction) {
  FixedAdvanceTextMeasurer measurer;
  std::string ran;
  const View view =
      VStack({Text("title").accessibilityHidden(true),
              Circle().frame(20, 20).overlay(Button(Action("tick", [&] { ran = "tick"; }), Text("____"))
                                                 .accessibilityLabel("Buy milk")
                                                 .opacity(1e-21))});
  const LayoutRecord record = layout(view, kCanvas, Environment{}, measurer);
  const std::vector<AccessibilityElement> elements = accessibilityElements(record);
  ASSERT_EQ(elements.size(), 1u) << dumpAccessibility(elements);
  EXPECT_EQ(elements[0].label, "Buy milk");
  EXPECT_TRUE(activate(record, elements[0]));
  EXPECT_EQ(ran, "tick");

  // Under something that takes the tap in its place, the element cannot be activated there.
  ran.clear();
  const LayoutRecord covered =
      layout(ZStack({view, Button(Action("cover", [&] { ran = "cover"; }), Rectangle().frame(30, 30))}),
             kCanvas, Environment{}, measurer);
  const std::vector<AccessibilityElement> under = accessibilityElements(covered);
  const auto milk = std::find_if(under.begin(), under.end(), [](const AccessibilityElement& element) {
    return element.label == "Buy milk";
  });
  ASSERT_NE(milk, under.end()) << dumpAccessibility(under);
  EXPECT_FALSE(activate(covered, *milk));
  EXPECT_EQ(ran, "");
}

TEST(AccessibilityElements, JsonListsThemInReadingOrderWithoutAbsentKeys) {
  FixedAdvanceTextMeasurer measurer;
  const View view = VStack({Text("a").accessibilityAddTraits(Trait::header),
                            Button(kGo, Text("b")).accessibilityValue("v").accessibilityHint("h")})
                        .font(Font::system(10));
  const std::string json = dumpJSON(layout(view, {20, 40}, Environment{}, measurer));
  EXPECT_NE(json.find(R"("accessibility":[)"
                      R"({"label":"a","traits":["header","staticText"],"frame":[7.5,4.0,5.0,12.0]},)"
                      R"({"label":"b","value":"v","hint":"h","traits":["button"],"actions":["go"],)"
                      R"("frame":[7.5,24.0,5.0,12.0]}]})"),
            std::string::npos)
      << json;
}

}  // namespace
}  // namespace pellory::ui
