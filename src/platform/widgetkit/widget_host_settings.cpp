#include "platform/widgetkit/widget_host_settings.h"

#include <charconv>

namespace pellory::widgetkit {

base::Result<ui::PlatformVersion> parsePlatformVersion(std::string_view text) {
  ui::PlatformVersion version{0, 0};
  const char* end = text.data() + text.size();
  std::from_chars_result read = std::from_chars(text.data(), end, version.major);
  if (read.ec == std::errc() && read.ptr != end && *read.ptr == '.') {
    read = std::from_chars(read.ptr + 1, end, version.minor);
    // A patch level ("17.0.1") does not change what a widget may do.
    int patch = 0;
    if (read.ec == std::errc() && read.ptr != end && *read.ptr == '.')
      read = std::from_chars(read.ptr + 1, end, patch);
  }
  if (text.empty() || read.ec != std::errc() || read.ptr != end || version.major < 0 || version.minor < 0) {
    return base::Error{"\"" + std::string(text) + "\" is not a platform version (such as 17.0)"};
  }
  return version;
}

base::Result<ui::ColorScheme> parseAppearance(std::string_view text) {
  if (text == "light") return ui::ColorScheme::Light;
  if (text == "dark") return ui::ColorScheme::Dark;
  return base::Error{"\"" + std::string(text) + "\" is not an appearance (light or dark)"};
}

std::string platformVersionText(const ui::PlatformVersion& version) {
  return std::to_string(version.major) + "." + std::to_string(version.minor);
}

base::Result<WidgetHostSettings> WidgetHostSettings::fromDevice(const storage::DeviceSettings& device,
                                                                std::vector<std::string> languages) {
  const base::Result<ui::PlatformVersion> version = parsePlatformVersion(device.platformVersion);
  if (!version) return version.error();
  const base::Result<ui::ColorScheme> scheme = parseAppearance(device.appearance);
  if (!scheme) return scheme.error();
  const std::optional<base::WidgetRenderingMode> mode = base::widgetRenderingModeNamed(device.renderingMode);
  if (!mode) {
    return base::Error{"\"" + device.renderingMode +
                       "\" is not a rendering mode (fullColor, accented or vibrant)"};
  }
  if (languages.empty()) languages = {"en"};
  return WidgetHostSettings{*version, *mode, *scheme, std::move(languages)};
}

}  // namespace pellory::widgetkit
