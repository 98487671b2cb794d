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
          {WidgetFamily::systemSmall, WidgetFamily::systemMedium, WidgetFamily::systemLarge,
           WidgetFamily::accessoryCircular, WidgetFamily::accessoryRectangular},
          contentMarginsDisabled};
}

WidgetHost hostOn(ui::PlatformVersion version, WidgetRenderingMode mode = WidgetRenderingMode::fullColor) {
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
  const std::pair<WidgetFamily, ui::Size> cases[] = {
      {WidgetFamily::systemSmall, {170, 170}},         {WidgetFamily::systemMedium, {364, 170}},
      {WidgetFamily::systemLarge, {364, 382}},         {WidgetFamily::accessoryCircular, {76, 76}},
      {WidgetFamily::accessoryRectangular, {172, 76}},
  };
  ui::FixedAdvanceTextMeasurer measurer;
  for (const auto& [family, size] : cases) {
    const ui::LayoutRecord record =
        hostOn({17, 0}).layout(probe(), configuration(true), family, measurer).value();
    EXPECT_EQ(record.canvas, size) << widgetFamilyName(family);
    EXPECT_EQ(frameOf(record, "content"), (ui::Rect{0, 0, size.width, size.height}));
  }
}

TEST(WidgetHost, KeepsSixteenPointMarginsFrom17UnlessTheWidgetTurnsThemOffAndNoneBefore) {
  struct Case {
    ui::PlatformVersion version;
    bool disabled;
    WidgetFamily family;
    ui::Rect content;
  };
  const Case cases[] = {
      {{17, 0}, false, WidgetFamily::systemSmall, {16, 16, 138, 138}},
      {{18, 2}, false, WidgetFamily::systemMedium, {16, 16, 332, 138}},
      {{17, 0}, true, WidgetFamily::systemSmall, {0, 0, 170, 170}},
      {{16, 4}, false, WidgetFamily::systemSmall, {0, 0, 170, 170}},
      {{17, 0}, false, WidgetFamily::accessoryCircular, {0, 0, 76, 76}},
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
  narrow.supportedFamilies = {WidgetFamily::systemSmall};
  const auto refused = hostOn({17, 0}).layout(probe(), narrow, WidgetFamily::systemLarge, measurer);
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error().message, "the widget \"Test\" does not offer the family systemLarge");
  narrow.supportedFamilies = {WidgetFamily::systemExtraLarge};
  const auto unknown = hostOn({17, 0}).layout(probe(), narrow, WidgetFamily::systemExtraLarge, measurer);
  ASSERT_FALSE(unknown.ok());
  EXPECT_EQ(unknown.error().message, "a phone 430×932 does not show the family systemExtraLarge");
}

TEST(WidgetHost, LockScreenFamiliesAreAlwaysVibrantAndHomeScreenOnesFollowTheDevice) {
  const WidgetHost host = hostOn({17, 0}, WidgetRenderingMode::accented);
  EXPECT_EQ(host.environment(WidgetFamily::systemSmall).renderingMode, WidgetRenderingMode::accented);
  EXPECT_EQ(host.environment(WidgetFamily::accessoryCircular).renderingMode, WidgetRenderingMode::vibrant);
  EXPECT_EQ(host.environment(WidgetFamily::systemSmall).widgetFamily, WidgetFamily::systemSmall);
}

TEST(WidgetHost, ATapFindsTheActionUnderThePointOrNothing) {
  ui::FixedAdvanceTextMeasurer measurer;
  const ui::View content =
      ui::VStack({ui::Button(ui::Action("top", [] {}), ui::Rectangle().fill(ui::Color::red())),
                  ui::Rectangle().fill(ui::Color::indigo())},
                 {.spacing = 0});
  const ui::LayoutRecord record =
      hostOn({17, 0}).layout(content, configuration(true), WidgetFamily::systemSmall, measurer).value();
  EXPECT_EQ(actionAt(record, {85, 40}).value().description, "top");
  EXPECT_FALSE(actionAt(record, {85, 130}).has_value());
  EXPECT_FALSE(actionAt(record, {500, 500}).has_value());
}

}  // namespace
}  // namespace pellory::widgetkit
