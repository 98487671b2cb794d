#include "phonewidget/widget_bundle.h"

#include <gtest/gtest.h>

#include "daymodel/snapshot_json.h"
#include "phonewidget/persistence_service.h"
#include "phonewidget/testing/test_phone.h"
#include "phonewidget/testing/view_host.h"
#include "platform/ui/inspect.h"
#include "platform/widgetkit/widget_center.h"

namespace pellory::phonewidget {
namespace {

using enum base::WidgetFamily;

std::string describe(const PhoneWidget& widget) {
  std::string families;
  for (const base::WidgetFamily family : widget.configuration.supportedFamilies) {
    families += (families.empty() ? "" : ",") + std::string(base::widgetFamilyName(family));
  }
  return widget.configuration.kind + " \"" + widget.configuration.displayNameKey + "\" \"" +
         widget.configuration.descriptionKey + "\" " + families +
         (widget.configuration.contentMarginsDisabled ? " margins off" : " margins on");
}

TEST(WidgetBundle, DeclaresTheMultilineWidgetThenThePlainOneWithTheirFamilies) {
  const std::pair<ui::PlatformVersion, std::vector<std::string>> cases[] = {
      {{17, 0},
       {"PelloryWidget-multiline \"Pellory\" \"Pellory widget\" systemSmall,systemMedium,systemLarge margins "
        "off",
        "PelloryWidget \"Pellory\" \"Pellory widget\" "
        "systemSmall,systemMedium,systemLarge,accessoryCircular,accessoryRectangular margins off"}},
      {{16, 4},
       {"PelloryWidget-multiline \"Pellory\" \"Pellory widget\" systemSmall,systemMedium,systemLarge margins "
        "on",
        "PelloryWidget \"Pellory\" \"Pellory widget\" "
        "systemSmall,systemMedium,systemLarge,accessoryCircular,accessoryRectangular margins on"}},
  };
  for (const auto& [version, expected] : cases) {
    std::vector<std::string> declared;
    for (const PhoneWidget& widget : WidgetBundle_widget{}.body(version))
      declared.push_back(describe(widget));
    EXPECT_EQ(declared, expected);
  }
  EXPECT_FALSE(WidgetBundle_widget{}.widget("PelloryWatchWidget", {17, 0}).has_value());
}

// What an entry view draws for a family, laid out directly (outside any widget's family list).
std::string drawnFor(const PhoneWidget& widget, base::WidgetFamily family) {
  testing::ViewHost host;
  ui::Environment environment = host.host().environment(systemSmall);
  environment.widgetFamily = family;
  const ui::View content = widget.content(SimpleEntry{host.clock->now(), testing::snapshotOfDay("G1+ G2")});
  const ui::LayoutRecord record = ui::layout(content, {170, 170}, environment, host.measurer);
  if (!ui::findByText(record, "checkmark").empty()) return "gauge";
  if (!ui::findByText(record, "G1").empty() && ui::findByRole(record, "Circle").empty()) return "list";
  if (!ui::findByText(record, "1 out of 2").empty()) return "header and items";
  return "nothing";
}

TEST(WidgetEntryViews, PickTheViewForTheFamilyAndDrawNothingForOthers) {
  const PhoneWidget plain = HomeScreenWidget{}.body({17, 0});
  const PhoneWidget multiline = HomeScreenWidgetMultiline{}.body({17, 0});
  const std::tuple<base::WidgetFamily, const char*, const char*> cases[] = {
      {base::WidgetFamily::systemSmall, "header and items", "header and items"},
      {base::WidgetFamily::systemLarge, "header and items", "header and items"},
      {base::WidgetFamily::accessoryCircular, "gauge", "nothing"},
      {base::WidgetFamily::accessoryRectangular, "list", "nothing"},
      {base::WidgetFamily::accessoryInline, "nothing", "nothing"},
      {base::WidgetFamily::systemExtraLarge, "nothing", "nothing"},
  };
  for (const auto& [family, plainDraws, multilineDraws] : cases) {
    EXPECT_EQ(drawnFor(plain, family), plainDraws) << base::widgetFamilyName(family);
    EXPECT_EQ(drawnFor(multiline, family), multilineDraws) << base::widgetFamilyName(family);
  }
}

// The road of a tap: the widget drawn from the provider's timeline, a tap on a goal's indicator, the
// intent's toggle and reload, and the next timeline drawn with the goal done.
TEST(WidgetEntryViews, ATapOnAGoalTogglesItInTheStoredSnapshotAndTheNextTimelineShowsItDone) {
  phonewidget::testing::TestPhone phone;
  ASSERT_TRUE(storage::openAppGroupSuite(phone.device, daymodel::build::kAppGroupID)
                  .value()
                  ->write(daymodel::kWidgetSharableDataKey,
                          storage::StoredValue::data(daymodel::encodeWidgetSharable(
                              testing::snapshotOfDay("G1 G2", {.completedToBottom = false}))))
                  .ok());
  const testing::ChildResult child = testing::runInChildProcess([&] {
    std::ostringstream ignored;
    extensionProcess().configure(phone.environment(ignored, std::cerr));
    const PhoneWidget widget = HomeScreenWidget{}.body({17, 0});
    const auto draw = [&] {
      std::optional<SimpleEntry> entry;
      widget.provider.getTimeline(widgetkit::TimelineProviderContext::onPhone(systemMedium, false),
                                  [&](const auto& timeline) { entry = timeline.entries.front(); });
      ui::FixedAdvanceTextMeasurer measurer;
      const widgetkit::WidgetHost host(
          widgetkit::DeviceClass::phone430(), {}, testing::ViewHost::extensionResources(),
          std::make_shared<const calendar::DeviceCalendar>(extensionProcess().environment().calendar));
      return host.layout(widget.content(std::move(*entry)), widget.configuration, systemMedium, measurer)
          .value();
    };
    const ui::LayoutRecord before = draw();
    const std::vector<int> circles = ui::findByRole(before, "Circle");
    const ui::Rect second = before.nodes[static_cast<std::size_t>(circles.at(1))].frame;
    const std::optional<ui::Action> action = widgetkit::actionAt(before, {second.midX(), second.midY()});
    std::cout << (action ? action->description : "nothing") << "\n";
    if (action) (*action)();
    std::cout << testing::describeSnapshot(PersistenceService::shared().loadWidgetSharable())
              << "; generation "
              << *widgetkit::WidgetCenter(phone.device.widgetCenterFolder()).reloadGeneration() << "\n";
    std::cout << ui::findByText(draw(), "1 out of 2").size() << "\n";
  });
  EXPECT_EQ(child.output,
            "UpdateGoalIntent coreDataObjectID=G2\n"
            "| G1{} G2{2025-03-05:true} | flagged; generation 1\n"
            "1\n");
}

}  // namespace
}  // namespace pellory::phonewidget
