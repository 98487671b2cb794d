#include "platform/widgetkit/widget_host_settings.h"

#include <gtest/gtest.h>

#include <optional>

namespace pellory::widgetkit {
namespace {

TEST(WidgetHostSettings, ComeFromTheDeviceSettingsWithErrorsNamingTheBadValue) {
  storage::DeviceSettings device;
  device.platformVersion = "16.4";
  device.appearance = "dark";
  device.renderingMode = "vibrant";
  const base::Result<WidgetHostSettings> settings = WidgetHostSettings::fromDevice(device, {});
  ASSERT_TRUE(settings) << settings.error().message;
  EXPECT_EQ(settings->platformVersion, (ui::PlatformVersion{16, 4}));
  EXPECT_EQ(settings->colorScheme, ui::ColorScheme::Dark);
  EXPECT_EQ(settings->renderingMode, base::WidgetRenderingMode::vibrant);
  EXPECT_EQ(settings->preferredLanguages, std::vector<std::string>{"en"});

  const std::pair<std::string, std::string> bad[] = {
      {"platformVersion", "\"seventeen\" is not a platform version (such as 17.0)"},
      {"appearance", "\"sepia\" is not an appearance (light or dark)"},
      {"renderingMode", "\"tinted\" is not a rendering mode (fullColor, accented or vibrant)"},
  };
  for (const auto& [member, message] : bad) {
    storage::DeviceSettings wrong;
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
    const base::Result<ui::PlatformVersion> parsed = parsePlatformVersion(text);
    EXPECT_EQ(parsed.ok(), expected.has_value()) << text;
    if (parsed.ok() && expected) {
      EXPECT_EQ(*parsed, *expected) << text;
    }
  }
}

}  // namespace
}  // namespace pellory::widgetkit
