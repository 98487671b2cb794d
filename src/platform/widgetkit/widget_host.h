#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/result.h"
#include "platform/base/widget_rendering_mode.h"
#include "platform/resources/resource_bundle.h"
#include "platform/storage/device.h"
#include "platform/ui/layout_record.h"
#include "platform/ui/text_measurer.h"
#include "platform/ui/view.h"
#include "platform/widgetkit/device_class.h"
#include "platform/widgetkit/widget_configuration.h"

namespace pellory::widgetkit {

// How the device shows widgets at the moment: its platform version, the rendering mode of the home
// screen, light or dark appearance and the user's preferred languages.
struct WidgetHostSettings {
  ui::PlatformVersion platformVersion{18, 0};
  WidgetRenderingMode renderingMode = WidgetRenderingMode::fullColor;
  ui::ColorScheme colorScheme = ui::ColorScheme::Light;
  std::vector<std::string> preferredLanguages = {"en"};

  // The settings a device's settings.json describes, with the given languages. Fails naming the value
  // that is not a version ("17", "17.0", "16.4"), an appearance ("light", "dark") or a rendering mode.
  static Result<WidgetHostSettings> fromDevice(const DeviceSettings& device,
                                               std::vector<std::string> languages);
};

Result<ui::PlatformVersion> parsePlatformVersion(std::string_view text);
Result<ui::ColorScheme> parseAppearance(std::string_view text);
// "17.0".
std::string platformVersionText(const ui::PlatformVersion& version);

// The user's preferred languages as a Linux process sees them: LANGUAGE ("de:en"), else the language of
// LC_ALL, LC_MESSAGES or LANG; ["en"] when none names one ("C", "POSIX").
std::vector<std::string> preferredLanguagesFromEnvironment();

// The view side of a widget host: lays out the content a widget draws for an entry at the family's
// size on a class of devices, as the system presents it, and finds what a tap there runs.
// A value; one thread at a time per text measurer.
class WidgetHost {
 public:
  WidgetHost(DeviceClass deviceClass, WidgetHostSettings settings,
             std::shared_ptr<const resources::ResourceBundle> resources);

  const DeviceClass& deviceClass() const { return deviceClass_; }
  const WidgetHostSettings& settings() const { return settings_; }

  // The environment the content is laid out in: the family, the rendering mode (lock-screen families
  // are always shown vibrant), appearance, platform version, languages, scale and the extension's
  // resources.
  ui::Environment environment(WidgetFamily family) const;

  // The widget as the system shows it: the content inside the family's content margins (from
  // platform version 17.0 on, unless the configuration turns them off), container backgrounds under
  // the whole widget, colours reduced to the rendering mode (desaturated when vibrant; a template in
  // the accent over a tinted plate when accented), and everything masked to the family's shape.
  // Laid out on the calling thread. Fails when the configuration
  // or the device class does not offer the family.
  Result<ui::LayoutRecord> layout(const ui::View& content, const StaticConfiguration& configuration,
                                  WidgetFamily family, ui::TextMeasurer& measurer) const;

 private:
  DeviceClass deviceClass_;
  WidgetHostSettings settings_;
  std::shared_ptr<const resources::ResourceBundle> resources_;
};

// What a tap at the point (in points, from the widget's top-leading corner) runs: the action of the
// button or gesture under it, front to back; nothing when nothing tappable is there.
std::optional<ui::Action> actionAt(const ui::LayoutRecord& widget, ui::Point point);

}  // namespace pellory::widgetkit
