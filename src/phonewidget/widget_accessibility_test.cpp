// What a screen reader reads of each phone widget, in English and in Arabic.
#include <gtest/gtest.h>

#include "phonewidget/testing/view_host.h"
#include "platform/ui/accessibility_elements.h"

namespace pellory::phonewidget {
namespace {

using testing::snapshotOfDay;
using testing::ViewHost;
using enum base::WidgetFamily;

constexpr const char* kPlain = kHomeScreenWidgetKind;
constexpr const char* kMultiline = kHomeScreenWidgetMultilineKind;

std::string spoken(const std::vector<ui::AccessibilityElement>& elements) {
  return ui::dumpAccessibility(elements, {.frames = false});
}

struct Reading {
  ui::LayoutRecord record;
  std::vector<ui::AccessibilityElement> elements;
};

Reading read(const char* kind, base::WidgetFamily family, const std::string& dayText,
             std::vector<std::string> languages = {"en"}, ui::PlatformVersion version = {17, 0}) {
  ViewHost host;
  host.settings.preferredLanguages = std::move(languages);
  host.settings.platformVersion = version;
  ui::LayoutRecord record = host.layout(kind, family, snapshotOfDay(dayText, {.completedToBottom = false}));
  std::vector<ui::AccessibilityElement> elements = ui::accessibilityElements(record);
  return {std::move(record), std::move(elements)};
}

struct Case {
  const char* kind;
  base::WidgetFamily family;
  std::vector<std::string> languages;
  const char* elements;
};

// Today's list puts the tasks first: T3 T4 G1 G2 G5.
const char* const kDay = "T3 T4+ G1+ G2 G5";

TEST(WidgetAccessibility, EachFamilyReadsItsHeaderAndItsItemsInTheLanguage) {
  const Case cases[] = {
      {kPlain,
       systemSmall,
       {"en"},
       "\"Wednesday, March 5\" traits=header value=\"2 out of 5 completed today\"\n"
       "\"T3\" traits=button value=\"Not done\" actions=\"UpdateTaskIntent coreDataObjectID=T3\"\n"},
      {kPlain,
       systemMedium,
       {"de"},
       "\"Mittwoch, 5. März\" traits=header value=\"2 von 5 heute erledigt\"\n"
       "\"T3\" traits=button value=\"Nicht erledigt\" actions=\"UpdateTaskIntent coreDataObjectID=T3\"\n"
       "\"T4\" traits=button value=\"Erledigt\" actions=\"UpdateTaskIntent coreDataObjectID=T4\"\n"
       "\"G1\" traits=button value=\"Erledigt\" actions=\"UpdateGoalIntent coreDataObjectID=G1\"\n"},
      {kPlain,
       systemLarge,
       {"ar"},
       "\"الأربعاء، ٥ مارس\" traits=header value=\"2 من 5 مُنجز اليوم\"\n"
       "\"T3\" traits=button value=\"غير مُنجز\" actions=\"UpdateTaskIntent coreDataObjectID=T3\"\n"
       "\"T4\" traits=button value=\"مُنجز\" actions=\"UpdateTaskIntent coreDataObjectID=T4\"\n"
       "\"G1\" traits=button value=\"مُنجز\" actions=\"UpdateGoalIntent coreDataObjectID=G1\"\n"
       "\"G2\" traits=button value=\"غير مُنجز\" actions=\"UpdateGoalIntent coreDataObjectID=G2\"\n"
       "\"G5\" traits=button value=\"غير مُنجز\" actions=\"UpdateGoalIntent coreDataObjectID=G5\"\n"},
      {kMultiline,
       systemSmall,
       {"en"},
       "\"Wednesday, March 5\" traits=header value=\"2 out of 5 completed today\"\n"
       "\"T3\" traits=button value=\"Not done\" actions=\"UpdateTaskIntent coreDataObjectID=T3\"\n"
       "\"T4\" traits=button value=\"Done\" actions=\"UpdateTaskIntent coreDataObjectID=T4\"\n"
       "\"G1\" traits=button value=\"Done\" actions=\"UpdateGoalIntent coreDataObjectID=G1\"\n"},
      {kMultiline,
       systemLarge,
       {"en"},
       "\"Wednesday, March 5\" traits=header value=\"2 out of 5 completed today\"\n"
       "\"T3\" traits=button value=\"Not done\" actions=\"UpdateTaskIntent coreDataObjectID=T3\"\n"
       "\"T4\" traits=button value=\"Done\" actions=\"UpdateTaskIntent coreDataObjectID=T4\"\n"
       "\"G1\" traits=button value=\"Done\" actions=\"UpdateGoalIntent coreDataObjectID=G1\"\n"
       "\"G2\" traits=button value=\"Not done\" actions=\"UpdateGoalIntent coreDataObjectID=G2\"\n"
       "\"G5\" traits=button value=\"Not done\" actions=\"UpdateGoalIntent coreDataObjectID=G5\"\n"},
      {kPlain, accessoryCircular, {"de"}, "\"2 von 5 heute erledigt\"\n"},
      {kPlain,
       accessoryRectangular,
       {"ar"},
       "\"T3\" traits=staticText value=\"غير مُنجز\"\n"
       "\"T4\" traits=staticText value=\"مُنجز\"\n"
       "\"G1\" traits=staticText value=\"مُنجز\"\n"},
  };
  for (const Case& c : cases) {
    const Reading reading = read(c.kind, c.family, kDay, c.languages);
    EXPECT_EQ(spoken(reading.elements), c.elements) << c.kind << " " << base::widgetFamilyName(c.family);
  }
}

// In a right-to-left language the columns run from the right: the first is still read first.
TEST(WidgetAccessibility, InArabicTheFirstColumnIsOnTheRightAndReadFirst) {
  for (const char* language : {"en", "ar"}) {
    const Reading reading = read(kMultiline, systemMedium, kDay, {language});
    ASSERT_EQ(reading.elements.size(), 6u) << spoken(reading.elements);
    EXPECT_EQ(reading.elements[1].label, "T3");
    EXPECT_EQ(reading.elements[4].label, "G2");
    const bool firstOnTheRight = reading.elements[1].frame.x > reading.elements[4].frame.x;
    EXPECT_EQ(firstOnTheRight, std::string(language) == "ar") << language;
  }
}

// Each toggle, found by a screen reader and activated where it stands, hands its own item's intent to
// the extension, as the host lays the extension's view out from its archive.
TEST(WidgetAccessibility, ActivatingAToggleRunsItsItemsIntentThroughTheHitTest) {
  for (const char* kind : {kPlain, kMultiline}) {
    for (const base::WidgetFamily family : {systemSmall, systemMedium, systemLarge}) {
      for (const char* language : {"en", "ar"}) {
        ViewHost host;
        host.settings.preferredLanguages = {language};
        std::vector<std::string> handedBack;
        const ui::LayoutRecord record =
            host.layoutArchived(kind, family, snapshotOfDay(kDay, {.completedToBottom = false}),
                                [&](const std::string& description) { handedBack.push_back(description); });
        std::vector<std::string> activated;
        for (const ui::AccessibilityElement& element : ui::accessibilityElements(record)) {
          if (element.actions.empty()) continue;
          EXPECT_TRUE(ui::activate(record, element))
              << kind << " " << base::widgetFamilyName(family) << " " << language << ": " << element.label;
          activated.push_back(element.actions.front());
        }
        EXPECT_FALSE(activated.empty()) << kind << " " << base::widgetFamilyName(family);
        EXPECT_EQ(handedBack, activated) << kind << " " << base::widgetFamilyName(family) << " " << language;
      }
    }
  }
}

TEST(WidgetAccessibility, TogglesAreNoLongerReadAsTheUnderscoresOfTheirLayoutText) {
  const Reading reading = read(kMultiline, systemSmall, "T3");
  bool underscoresLaidOut = false;
  for (const ui::LayoutNode& node : reading.record.nodes) {
    underscoresLaidOut = underscoresLaidOut || node.text.find("\"_\", \"_\"") != std::string::npos;
  }
  EXPECT_TRUE(underscoresLaidOut) << "the button's text still fills the row for layout";
  for (const ui::AccessibilityElement& element : reading.elements) {
    EXPECT_EQ(element.label.find('_'), std::string::npos) << element.label;
  }
}

TEST(WidgetAccessibility, BeforeInteractiveWidgetsItemsReadTheirStateButOfferNothing) {
  const Reading reading = read(kPlain, systemMedium, "T3 G1+", {"en"}, {16, 4});
  EXPECT_EQ(spoken(reading.elements),
            "\"Wednesday, March 5\" traits=header value=\"1 out of 2 completed today\"\n"
            "\"T3\" value=\"Not done\"\n"
            "\"G1\" value=\"Done\"\n");
}

TEST(WidgetAccessibility, AnEmptyDaySaysSo) {
  EXPECT_EQ(spoken(read(kPlain, systemMedium, "").elements),
            "\"Wednesday, March 5\" traits=header value=\"0 out of 0 completed today\"\n"
            "\"There are no active goals today\" traits=staticText\n");
  EXPECT_EQ(spoken(read(kPlain, accessoryCircular, "", {"ar"}).elements), "\"لا توجد أهداف نشطة اليوم\"\n");
  EXPECT_EQ(spoken(read(kPlain, accessoryRectangular, "").elements),
            "\"There are no active goals today\" traits=staticText\n");
}

}  // namespace
}  // namespace pellory::phonewidget
