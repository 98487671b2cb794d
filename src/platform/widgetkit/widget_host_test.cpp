#include "platform/widgetkit/widget_host.h"

#include <gtest/gtest.h>

#include "platform/ui/inspect.h"
#include "platform/ui/layout.h"

namespace pellory::widgetkit {
namespace {

StaticConfiguration configuration(bool contentMarginsDisabled) {
  return {"Test",
          "Test",
          "Test widget",
          {base::WidgetFamily::systemSmall, base::WidgetFamily::systemMedium, base::WidgetFamily::systemLarge,
           base::WidgetFamily::accessoryCircular, base::WidgetFamily::accessoryRectangular},
          contentMarginsDisabled};
}

WidgetHost hostOn(ui::PlatformVersion version,
                  base::WidgetRenderingMode mode = base::WidgetRenderingMode::fullColor) {
  WidgetHostSettings settings;
  settings.platformVersion = version;
  settings.renderingMode = mode;
  return WidgetHost(DeviceClass::phone430(), settings, nullptr, nullptr);
}

// A content that fills what it is offered, tappable, with a container background.
ui::View probe() {
  return ui::Button(ui::Action("probe", [] {}), ui::Rectangle().fill(ui::Color::red()).id("content"))
      .containerBackground(ui::View(ui::Color::indigo()).id("container"));
}

ui::Rect frameOf(const ui::LayoutRecord& record, std::string_view id) {
  return record.nodes[static_cast<std::size_t>(ui::findById(record, id).at(0))].frame;
}

TEST(WidgetHost, LaysOutEachFamilyAtItsSizeOnThe430PointPhone) {
  const std::pair<base::WidgetFamily, ui::Size> cases[] = {
      {base::WidgetFamily::systemSmall, {170, 170}},
      {base::WidgetFamily::systemMedium, {364, 170}},
      {base::WidgetFamily::systemLarge, {364, 382}},
      {base::WidgetFamily::accessoryCircular, {76, 76}},
      {base::WidgetFamily::accessoryRectangular, {172, 76}},
  };
  ui::FixedAdvanceTextMeasurer measurer;
  for (const auto& [family, size] : cases) {
    const ui::LayoutRecord record =
        hostOn({17, 0}).layout(probe(), configuration(true), family, measurer).value();
    EXPECT_EQ(record.canvas, size) << base::widgetFamilyName(family);
    EXPECT_EQ(frameOf(record, "content"), (ui::Rect{0, 0, size.width, size.height}));
  }
}

TEST(WidgetHost, KeepsSixteenPointMarginsFrom17UnlessTheWidgetTurnsThemOffAndNoneBefore) {
  struct Case {
    ui::PlatformVersion version;
    bool disabled;
    base::WidgetFamily family;
    ui::Rect content;
  };
  const Case cases[] = {
      {{17, 0}, false, base::WidgetFamily::systemSmall, {16, 16, 138, 138}},
      {{18, 2}, false, base::WidgetFamily::systemMedium, {16, 16, 332, 138}},
      {{17, 0}, true, base::WidgetFamily::systemSmall, {0, 0, 170, 170}},
      {{16, 4}, false, base::WidgetFamily::systemSmall, {0, 0, 170, 170}},
      {{17, 0}, false, base::WidgetFamily::accessoryCircular, {0, 0, 76, 76}},
  };
  ui::FixedAdvanceTextMeasurer measurer;
  for (const Case& c : cases) {
    const ui::LayoutRecord record =
        hostOn(c.version).layout(probe(), configuration(c.disabled), c.family, measurer).value();
    EXPECT_EQ(frameOf(record, "content"), c.content) << platformVersionText(c.version);
    // The container background lies under the whole widget whatever the margins.
    EXPECT_EQ(frameOf(record, "container"), (ui::Rect{0, 0, record.canvas.width, record.canvas.height}));
  }
}

TEST(WidgetHost, RefusesFamiliesThatTheWidgetOrThePhoneDoesNotOffer) {
  ui::FixedAdvanceTextMeasurer measurer;
  StaticConfiguration narrow = configuration(true);
  narrow.supportedFamilies = {base::WidgetFamily::systemSmall};
  const auto refused = hostOn({17, 0}).layout(probe(), narrow, base::WidgetFamily::systemLarge, measurer);
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error().message, "the widget \"Test\" does not offer the family systemLarge");
  narrow.supportedFamilies = {base::WidgetFamily::systemExtraLarge};
  const auto unknown =
      hostOn({17, 0}).layout(probe(), narrow, base::WidgetFamily::systemExtraLarge, measurer);
  ASSERT_FALSE(unknown.ok());
  EXPECT_EQ(unknown.error().message, "a phone 430×932 does not show the family systemExtraLarge");
}

TEST(WidgetHost, LockScreenFamiliesAreAlwaysVibrantAndHomeScreenOnesFollowTheDevice) {
  const WidgetHost host = hostOn({17, 0}, base::WidgetRenderingMode::accented);
  EXPECT_EQ(host.environment(base::WidgetFamily::systemSmall).renderingMode,
            base::WidgetRenderingMode::accented);
  EXPECT_EQ(host.environment(base::WidgetFamily::accessoryCircular).renderingMode,
            base::WidgetRenderingMode::vibrant);
  EXPECT_EQ(host.environment(base::WidgetFamily::systemSmall).widgetFamily, base::WidgetFamily::systemSmall);
}

TEST(WidgetHost, ATapFindsTheActionUnderThePointOrNothing) {
  ui::FixedAdvanceTextMeasurer measurer;
  const ui::View content =
      ui::VStack({ui::Button(ui::Action("top", [] {}), ui::Rectangle().fill(ui::Color::red())),
                  ui::Rectangle().fill(ui::Color::indigo())},
                 {.spacing = 0});
  const ui::LayoutRecord record =
      hostOn({17, 0}).layout(content, configuration(true), base::WidgetFamily::systemSmall, measurer).value();
  EXPECT_EQ(actionAt(record, {85, 40}).value().description, "top");
  EXPECT_FALSE(actionAt(record, {85, 130}).has_value());
  EXPECT_FALSE(actionAt(record, {500, 500}).has_value());
}

}  // namespace
}  // namespace pellory::widgetkit
