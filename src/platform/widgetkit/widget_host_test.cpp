#include "platform/widgetkit/widget_host.h"

#include <gtest/gtest.h>

#include <cstdlib>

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
  return WidgetHost(DeviceClass::phone430(), settings, nullptr);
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
      ui::VStack(ui::HorizontalAlignment::Center, 0,
                 {ui::Button(ui::Action("top", [] {}), ui::Rectangle().fill(ui::Color::red())),
                  ui::Rectangle().fill(ui::Color::indigo())});
  const ui::LayoutRecord record =
      hostOn({17, 0}).layout(content, configuration(true), WidgetFamily::systemSmall, measurer).value();
  EXPECT_EQ(actionAt(record, {85, 40}).value().description, "top");
  EXPECT_FALSE(actionAt(record, {85, 130}).has_value());
  EXPECT_FALSE(actionAt(record, {500, 500}).has_value());
}

TEST(WidgetHostSettings, ComeFromTheDeviceSettingsWithErrorsNamingTheBadValue) {
  DeviceSettings device;
  device.platformVersion = "16.4";
  device.appearance = "dark";
  device.renderingMode = "vibrant";
  const WidgetHostSettings settings = WidgetHostSettings::fromDevice(device, {}).value();
  EXPECT_EQ(settings.platformVersion, (ui::PlatformVersion{16, 4}));
  EXPECT_EQ(settings.colorScheme, ui::ColorScheme::Dark);
  EXPECT_EQ(settings.renderingMode, WidgetRenderingMode::vibrant);
  EXPECT_EQ(settings.preferredLanguages, std::vector<std::string>{"en"});

  const std::pair<std::string, std::string> bad[] = {
      {"platformVersion", "\"seventeen\" is not a platform version (such as 17.0)"},
      {"appearance", "\"sepia\" is not an appearance (light or dark)"},
      {"renderingMode", "\"tinted\" is not a rendering mode (fullColor, accented or vibrant)"},
  };
  for (const auto& [member, message] : bad) {
    DeviceSettings wrong;
    if (member == "platformVersion") wrong.platformVersion = "seventeen";
    if (member == "appearance") wrong.appearance = "sepia";
    if (member == "renderingMode") wrong.renderingMode = "tinted";
    const auto result = WidgetHostSettings::fromDevice(wrong, {"en"});
    ASSERT_FALSE(result.ok()) << member;
    EXPECT_EQ(result.error().message, message);
  }
}

TEST(WidgetHostSettings, PlatformVersionsParseWithOrWithoutMinorAndPatch) {
  const std::pair<const char*, std::optional<ui::PlatformVersion>> cases[] = {
      {"17", ui::PlatformVersion{17, 0}},
      {"17.0", ui::PlatformVersion{17, 0}},
      {"16.4", ui::PlatformVersion{16, 4}},
      {"17.0.1", ui::PlatformVersion{17, 0}},
      {"", std::nullopt},
      {"17.", std::nullopt},
      {"v17", std::nullopt},
      {"17.0 ", std::nullopt},
  };
  for (const auto& [text, expected] : cases) {
    const Result<ui::PlatformVersion> parsed = parsePlatformVersion(text);
    EXPECT_EQ(parsed.ok(), expected.has_value()) << text;
    if (parsed.ok() && expected) {
      EXPECT_EQ(*parsed, *expected) << text;
    }
  }
}

TEST(WidgetHostSettings, PreferredLanguagesComeFromLanguageThenTheLocale) {
  struct Case {
    const char* language;
    const char* lcAll;
    std::vector<std::string> expected;
  };
  const Case cases[] = {
      {"de:fr", "en_US.UTF-8", {"de", "fr"}},
      {nullptr, "de_AT.UTF-8", {"de_AT"}},
      {nullptr, "C", {"en"}},
      {"", "POSIX", {"en"}},
  };
  for (const Case& c : cases) {
    c.language ? ::setenv("LANGUAGE", c.language, 1) : ::unsetenv("LANGUAGE");
    ::setenv("LC_ALL", c.lcAll, 1);
    EXPECT_EQ(preferredLanguagesFromEnvironment(), c.expected) << c.lcAll;
  }
  ::unsetenv("LANGUAGE");
  ::unsetenv("LC_ALL");
}

}  // namespace
}  // namespace pellory::widgetkit
