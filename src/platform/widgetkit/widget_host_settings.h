#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/base/result.h"
#include "platform/base/widget_rendering_mode.h"
#include "platform/storage/device.h"
#include "platform/ui/environment.h"

namespace pellory::widgetkit {

// How the device shows widgets at the moment: its platform version, the rendering mode of the home
// screen, light or dark appearance and the user's preferred languages.
struct WidgetHostSettings {
  ui::PlatformVersion platformVersion{18, 0};
  base::WidgetRenderingMode renderingMode = base::WidgetRenderingMode::fullColor;
  ui::ColorScheme colorScheme = ui::ColorScheme::Light;
  std::vector<std::string> preferredLanguages = {"en"};

  // The settings a device's settings.json describes, with the given languages. Fails naming the value
  // that is not a version ("17", "17.0", "16.4"), an appearance ("light", "dark") or a rendering mode.
  static base::Result<WidgetHostSettings> fromDevice(const storage::DeviceSettings& device,
                                                     std::vector<std::string> languages);
};

base::Result<ui::PlatformVersion> parsePlatformVersion(std::string_view text);
base::Result<ui::ColorScheme> parseAppearance(std::string_view text);
// "17.0".
std::string platformVersionText(const ui::PlatformVersion& version);

}  // namespace pellory::widgetkit
