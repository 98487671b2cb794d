#include <gtest/gtest.h>

#include "platform/resources/resource_bundle.h"
#include "platform/ui/accessibility_elements.h"
#include "platform/ui/inspect.h"
#include "platform/ui/layout.h"
#include "platform/widgetkit/device_class.h"
#include "platform/widgetkit/drawn_bounds_testing.h"
#include "platform/widgetkit/widget_host.h"
#include "watchwidget/pellory_watch_widget.h"
#include "watchwidget/pellory_watch_widget_entry_view.h"
#include "watchwidget/testing/test_watch.h"

namespace pellory::watchwidget {
namespace {

using testing::snapshotOfDay;

std::shared_ptr<const resources::ResourceBundle> extensionResources() {
  static const auto bundle = std::make_shared<const resources::ResourceBundle>(
      resources::ResourceBundle::load(resources::defaultResourcesRoot(), "PelloryWatchWidgetExtension")
          .value());
  return bundle;
}

// The widget's content for the snapshot at march5(), laid out by the host as the 45 mm watch shows the
// family, in the given language.
base::Result<ui::LayoutRecord> laidOut(base::WidgetFamily family, const daymodel::WidgetSharable& snapshot,
                                       const std::string& language = "en") {
  const testing::TestWatch& watch = testing::TestWatch::reset();
  widgetkit::WidgetHostSettings settings;
  settings.colorScheme = ui::ColorScheme::Dark;
  settings.preferredLanguages = {language};
  const widgetkit::WidgetHost host(widgetkit::DeviceClass::watch45mm(), settings, extensionResources(),
                                   watch.calendar);
  const PelloryWatchWidget widget;
  ui::FixedAdvanceTextMeasurer measurer;
  return host.layout(widget.content({testing::march5(), snapshot}), widget.configuration(), family, measurer);
}

std::string dump(base::WidgetFamily family, const daymodel::WidgetSharable& snapshot,
                 const std::string& language = "en") {
  const base::Result<ui::LayoutRecord> record = laidOut(family, snapshot, language);
  return record ? ui::dumpText(*record) : record.error().message;
}

struct Case {
  const char* name;
  base::WidgetFamily family;
  const char* dayText;
  const char* dump;
};

class ComplicationTrees : public ::testing::TestWithParam<Case> {};

TEST_P(ComplicationTrees, AreLaidOutAsExpected) {
  EXPECT_EQ(dump(GetParam().family, snapshotOfDay(GetParam().dayText)), GetParam().dump);
}

// Dumps of the fixed-advance measurer: a character is half the font size wide, a line 1.2 sizes high.
const Case kCases[] = {
    // Nothing scheduled: the track alone (the progress arc ends where it starts), a half-transparent
    // checkmark and "-".
    {"CircularEmptyDay", base::WidgetFamily::accessoryCircular, "",
     R"(Canvas [0,0 50x50]
  Color [0,0 50x50] layer=containerBackground opacity=0 fill=#00000000
  ZStack [0,0 50x50]
    Circle [0,0 50x50] opacity=0.14 fill=#ffffff24
    ZStack [3,3 44x44] transform=[0 -1 1 0 0 50]
      Circle trim(0.1…0.9) [3,3 44x44] opacity=0.35 transform=[0 -1 1 0 0 50] fill=#ffffff59 lineWidth=5.5
      Circle trim(0.1…0.1) [3,3 44x44] transform=[0 -1 1 0 0 50] fill=#ffffff lineWidth=5.5
    Image "checkmark" [20,21 10x8] opacity=0.5 transform=[1 0 0 1 0 -16] fill=#ffffff80 weight=black
    Text "-" [21.5,16.6 7x16.8] color=#ffffff font=Inter 14 bold
)"},
    {"CircularAllDone", base::WidgetFamily::accessoryCircular, "T1+ G2+ G3+",
     R"(Canvas [0,0 50x50]
  Color [0,0 50x50] layer=containerBackground opacity=0 fill=#00000000
  ZStack [0,0 50x50]
    Circle [0,0 50x50] opacity=0.14 fill=#ffffff24
    ZStack [3,3 44x44] transform=[0 -1 1 0 0 50]
      Circle trim(0.1…0.9) [3,3 44x44] opacity=0.35 transform=[0 -1 1 0 0 50] fill=#ffffff59 lineWidth=5.5
      Circle trim(0.1…0.9) [3,3 44x44] transform=[0 -1 1 0 0 50] fill=#ffffff lineWidth=5.5
    Image "checkmark" [20,21 10x8] transform=[1 0 0 1 0 -16] fill=#ffffff weight=black
    Text "3 / 3" [10,17.8 30x14.4] color=#ffffff font=Inter 12 bold
)"},
    // p = 0.1 + 0.8 × 2 ÷ 5 = 0.42.
    {"CircularTwoOfFiveDone", base::WidgetFamily::accessoryCircular, "T1+ G2 G3+ G4 G5",
     R"(Canvas [0,0 50x50]
  Color [0,0 50x50] layer=containerBackground opacity=0 fill=#00000000
  ZStack [0,0 50x50]
    Circle [0,0 50x50] opacity=0.14 fill=#ffffff24
    ZStack [3,3 44x44] transform=[0 -1 1 0 0 50]
      Circle trim(0.1…0.9) [3,3 44x44] opacity=0.35 transform=[0 -1 1 0 0 50] fill=#ffffff59 lineWidth=5.5
      Circle trim(0.1…0.42) [3,3 44x44] transform=[0 -1 1 0 0 50] fill=#ffffff lineWidth=5.5
    Image "checkmark" [20,21 10x8] opacity=0.5 transform=[1 0 0 1 0 -16] fill=#ffffff80 weight=black
    Text "2 / 5" [10,17.8 30x14.4] color=#ffffff font=Inter 12 bold
)"},
    // The corner draws the same gauge in its smaller circle, with the checkmark and the count scaled to
    // its 38 points so that they stay inside the ring.
    {"CornerDrawsTheGauge", base::WidgetFamily::accessoryCorner, "T1+ G2 G3+ G4 G5",
     R"(Canvas [0,0 38x38]
  Color [0,0 38x38] layer=containerBackground opacity=0 fill=#00000000
  ZStack [0,0 38x38]
    Circle [0,0 38x38] opacity=0.14 fill=#ffffff24
    ZStack [3,3 32x32] transform=[0 -1 1 0 0 38]
      Circle trim(0.1…0.9) [3,3 32x32] opacity=0.35 transform=[0 -1 1 0 0 38] fill=#ffffff59 lineWidth=5.5
      Circle trim(0.1…0.42) [3,3 32x32] transform=[0 -1 1 0 0 38] fill=#ffffff lineWidth=5.5
    Image "checkmark" [15.2,15.96 7.6x6.08] opacity=0.5 transform=[1 0 0 1 0 -12.16] fill=#ffffff80 weight=black
    Text "2 / 5" [7.6,13.53 22.8x10.94] color=#ffffff font=Inter 9.12 bold
)"},
    {"RectangularEmptyDay", base::WidgetFamily::accessoryRectangular, "",
     R"(Canvas [0,0 184x80.5]
  Color [0,0 184x80.5] layer=containerBackground opacity=0 fill=#00000000
  VStack [17,25.85 150x28.8]
    Text "There are no active goals today" [17,25.85 150x28.8] color=#ffffff font=Inter 12 medium lines=There are no active goals|today
)"},
    {"RectangularAllDone", base::WidgetFamily::accessoryRectangular, "T1+ G2+ G3+",
     R"(Canvas [0,0 184x80.5]
  Color [0,0 184x80.5] layer=containerBackground opacity=0 fill=#00000000
  VStack [0,0 184x50.8]
    HStack [0,0 184x15.6]
      Text "T1" [0,0 13x15.6] color=#ffffff font=Inter 13 medium strikethrough=#ffffff
      Image "checkmark" [173.55,3.12 10.45x9.35] fill=#ffffff weight=bold
    HStack [0,17.6 184x15.6]
      Text "G2" [0,17.6 13x15.6] color=#ffffff font=Inter 13 medium strikethrough=#ffffff
      Image "checkmark" [173.55,20.73 10.45x9.35] fill=#ffffff weight=bold
    HStack [0,35.2 184x15.6]
      Text "G3" [0,35.2 13x15.6] color=#ffffff font=Inter 13 medium strikethrough=#ffffff
      Image "checkmark" [173.55,38.33 10.45x9.35] fill=#ffffff weight=bold
)"},
    // The first three of today's list as they come: the display settings neither hide nor move anything.
    {"RectangularFirstThreeInTodaysOrder", base::WidgetFamily::accessoryRectangular,
     "T1+ G2 G3+ G4 G5 hideCompleted",
     R"(Canvas [0,0 184x80.5]
  Color [0,0 184x80.5] layer=containerBackground opacity=0 fill=#00000000
  VStack [0,0 184x50.8]
    HStack [0,0 184x15.6]
      Text "T1" [0,0 13x15.6] color=#ffffff font=Inter 13 medium strikethrough=#ffffff
      Image "checkmark" [173.55,3.12 10.45x9.35] fill=#ffffff weight=bold
    HStack [0,17.6 184x15.6]
      Text "G2" [0,17.6 13x15.6] color=#ffffff font=Inter 13 medium
    HStack [0,35.2 184x15.6]
      Text "G3" [0,35.2 13x15.6] color=#ffffff font=Inter 13 medium strikethrough=#ffffff
      Image "checkmark" [173.55,38.33 10.45x9.35] fill=#ffffff weight=bold
)"},
    {"InlineEmptyDay", base::WidgetFamily::accessoryInline, "",
     R"(Canvas [0,0 184x20]
  Color [0,0 184x20] layer=containerBackground opacity=0 fill=#00000000
  Text "Pellory" [64,0.4 56x19.2] color=#ffffff font=Inter 16 regular
)"},
    {"InlineTwoOfFiveDone", base::WidgetFamily::accessoryInline, "T1+ G2 G3+ G4 G5",
     R"(Canvas [0,0 184x20]
  Color [0,0 184x20] layer=containerBackground opacity=0 fill=#00000000
  Text "2 / 5" [72,0.4 40x19.2] color=#ffffff font=Inter 16 regular
)"},
};

INSTANTIATE_TEST_SUITE_P(Families, ComplicationTrees, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& info) { return info.param.name; });

TEST(PelloryWatchWidgetEntryView, DrawsNothingForAFamilyTheWidgetDoesNotOffer) {
  testing::TestWatch::reset();
  ui::FixedAdvanceTextMeasurer measurer;
  for (const base::WidgetFamily family :
       {base::WidgetFamily::systemSmall, base::WidgetFamily::systemExtraLarge}) {
    ui::Environment environment;
    environment.device = base::DeviceKind::Watch;
    environment.widgetFamily = family;
    const ui::View view = PelloryWatchWidgetEntryView{std::make_shared<const WatchWidgetEntry>(
        WatchWidgetEntry{testing::march5(), snapshotOfDay("T1+ G2")})};
    EXPECT_EQ(ui::dumpText(ui::layout(view, {50, 50}, environment, measurer)), "Canvas [0,0 50x50]\n")
        << base::widgetFamilyName(family);
  }
}

TEST(ComplicationTexts, ComeFromTheExtensionsStringTable) {
  const std::string rectangular = dump(base::WidgetFamily::accessoryRectangular, snapshotOfDay(""), "de");
  EXPECT_NE(rectangular.find("Text \"Heute gibt es keine aktiven Ziele\""), std::string::npos) << rectangular;
  const std::string inlineLine = dump(base::WidgetFamily::accessoryInline, snapshotOfDay("G1+ G2"), "de");
  EXPECT_NE(inlineLine.find("Text \"1 / 2\""), std::string::npos) << inlineLine;
}

TEST(PelloryWatchWidgetBundle, DeclaresOneWidgetWithItsNamesAndFamiliesInOrder) {
  const widgetkit::WidgetBundleDescription bundle = PelloryWatchWidgetBundle{}.body();
  ASSERT_EQ(bundle.widgets.size(), 1u);
  const widgetkit::StaticConfiguration& widget = bundle.widgets[0];
  std::string families;
  for (const base::WidgetFamily family : widget.supportedFamilies)
    families += std::string(base::widgetFamilyName(family)) + " ";
  EXPECT_EQ(widget.kind + " / " + widget.displayNameKey + " / " + widget.descriptionKey + " / " + families,
            "PelloryWatchWidget / Pellory / Pellory widget / accessoryCircular accessoryRectangular "
            "accessoryInline accessoryCorner ");
  EXPECT_FALSE(widget.contentMarginsDisabled);
}

TEST(ComplicationFit, NothingIsDrawnOutsideTheComplicationInAnyFamily) {
  for (const base::WidgetFamily family : PelloryWatchWidget{}.configuration().supportedFamilies) {
    for (const int count : {0, 1, 3, 12}) {
      daymodel::WidgetSharable snapshot = daymodel::WidgetSharable::empty();
      for (int i = 1; i <= count; ++i) {
        snapshot.tasks.push_back(
            {"Limit caffeine after lunch and drink a glass of water " + std::to_string(i), "Color-1",
             "2025-03-05", i % 2 == 0, "T" + std::to_string(i)});
      }
      const base::Result<ui::LayoutRecord> record = laidOut(family, snapshot);
      ASSERT_TRUE(record) << record.error().message;
      EXPECT_EQ(widgetkit::testing::drawnOutside(*record), std::vector<std::string>{})
          << base::widgetFamilyName(family) << " " << count;
    }
  }
}

TEST(ComplicationFit, TheGaugesCountStaysInsideTheRingAndWholeUpToTwoDigits) {
  // The ring is inset by 3 points and 5.5 wide on every face: its inner edge is 5.75 points in.
  constexpr double kRingInnerEdge = 3 + 5.5 / 2;
  struct Count {
    int done;
    int total;
  };
  for (const base::WidgetFamily family :
       {base::WidgetFamily::accessoryCircular, base::WidgetFamily::accessoryCorner}) {
    for (const Count count : {Count{0, 1}, Count{7, 12}, Count{12, 12}, Count{100, 120}}) {
      daymodel::WidgetSharable snapshot = daymodel::WidgetSharable::empty();
      for (int i = 0; i < count.total; ++i) {
        snapshot.tasks.push_back({"T", "Color-1", "2025-03-05", i < count.done, "T" + std::to_string(i)});
      }
      const base::Result<ui::LayoutRecord> record = laidOut(family, snapshot);
      ASSERT_TRUE(record) << record.error().message;
      const std::string expected = std::to_string(count.done) + " / " + std::to_string(count.total);
      const std::string where = std::string(base::widgetFamilyName(family)) + " " + expected;
      const ui::LayoutNode* text = nullptr;
      for (const ui::LayoutNode& node : record->nodes) {
        if (node.role == "Text") text = &node;
      }
      ASSERT_NE(text, nullptr) << where;
      EXPECT_GE(text->frame.minX(), kRingInnerEdge - 0.01) << where;
      EXPECT_LE(text->frame.maxX(), record->canvas.width - kRingInnerEdge + 0.01) << where;
      if (count.total < 100) {
        EXPECT_EQ(text->text, expected) << where;
      }
    }
  }
}

// What a screen reader reads of each complication: today's progress in words, or the first items with
// their state.
TEST(ComplicationAccessibility, EachFamilyReadsTodaysProgressOrItsItemsInTheLanguage) {
  struct Reading {
    base::WidgetFamily family;
    const char* dayText;
    const char* language;
    const char* elements;
  };
  const Reading cases[] = {
      {base::WidgetFamily::accessoryCircular, "T1+ T2 G3+ G4 G5", "en", "\"2 out of 5 completed today\"\n"},
      {base::WidgetFamily::accessoryCorner, "T1+ T2", "de", "\"1 von 2 heute erledigt\"\n"},
      {base::WidgetFamily::accessoryCircular, "", "ar", "\"لا توجد أهداف نشطة اليوم\"\n"},
      {base::WidgetFamily::accessoryInline, "T1+ T2 G3+ G4 G5", "ar",
       "\"2 من 5 مُنجز اليوم\" traits=staticText\n"},
      {base::WidgetFamily::accessoryInline, "", "en", "\"Pellory\" traits=staticText\n"},
      {base::WidgetFamily::accessoryRectangular, "T1+ T2 G3+ G4", "en",
       "\"T1\" traits=staticText value=\"Done\"\n"
       "\"T2\" traits=staticText value=\"Not done\"\n"
       "\"G3\" traits=staticText value=\"Done\"\n"},
      {base::WidgetFamily::accessoryRectangular, "T1+ T2", "ar",
       "\"T1\" traits=staticText value=\"مُنجز\"\n"
       "\"T2\" traits=staticText value=\"غير مُنجز\"\n"},
      {base::WidgetFamily::accessoryRectangular, "", "de",
       "\"Heute gibt es keine aktiven Ziele\" traits=staticText\n"},
  };
  for (const Reading& c : cases) {
    const base::Result<ui::LayoutRecord> record = laidOut(c.family, snapshotOfDay(c.dayText), c.language);
    ASSERT_TRUE(record) << record.error().message;
    EXPECT_EQ(ui::dumpAccessibility(ui::accessibilityElements(*record), {.frames = false}), c.elements)
        << base::widgetFamilyName(c.family) << " " << c.dayText << " " << c.language;
  }
}

}  // namespace
}  // namespace pellory::watchwidget
