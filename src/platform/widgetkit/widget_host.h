#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/result.h"
#include "platform/calendar/device_calendar.h"
#include "platform/resources/resource_bundle.h"
#include "platform/ui/layout_record.h"
#include "platform/ui/text_measurer.h"
#include "platform/ui/view.h"
#include "platform/widgetkit/device_class.h"
#include "platform/widgetkit/widget_configuration.h"
#include "platform/widgetkit/widget_host_settings.h"

namespace pellory::widgetkit {

// The view side of a widget host: lays out the content a widget draws for an entry at the family's
// size on a class of devices, as the system presents it, and finds what a tap there runs.
// A value; one thread at a time per text measurer.
class WidgetHost {
 public:
  WidgetHost(DeviceClass deviceClass, WidgetHostSettings settings,
             std::shared_ptr<const resources::ResourceBundle> resources,
             std::shared_ptr<const calendar::DeviceCalendar> calendar);

  const DeviceClass& deviceClass() const { return deviceClass_; }
  const WidgetHostSettings& settings() const { return settings_; }

  // The environment the content is laid out in: the family, the rendering mode (lock-screen families
  // are always shown vibrant), appearance, platform version, languages and the layout direction of
  // the first, scale, the extension's resources and the device's calendar and clock (see
  // deviceCalendar below).
  ui::Environment environment(base::WidgetFamily family) const;

  // The widget as the system shows it: the content inside the family's content margins (from
  // platform version 17.0 on, unless the configuration turns them off), container backgrounds under
  // the whole widget, colours reduced to the rendering mode (desaturated when vibrant; a template in
  // the accent over a tinted plate when accented), and everything masked to the family's shape.
  // Laid out on the calling thread. Fails when the configuration
  // or the device class does not offer the family.
  base::Result<ui::LayoutRecord> layout(const ui::View& content, const StaticConfiguration& configuration,
                                        base::WidgetFamily family, ui::TextMeasurer& measurer) const;

  // The extension's side of a host in another process: the content archived in the environment it
  // will be laid out in for the family (ui/view_archive.h). Fails as archiveView does, or when the
  // device class does not show the family.
  base::Result<std::string> archive(const ui::View& content, base::WidgetFamily family) const;

  // The host's side: an archived content laid out as `layout` does; its actions call `runAction` with
  // their descriptions. Fails for a malformed archive and as `layout` does.
  base::Result<ui::LayoutRecord> layoutArchived(std::string_view archive,
                                                const StaticConfiguration& configuration,
                                                base::WidgetFamily family, ui::TextMeasurer& measurer,
                                                std::function<void(const std::string&)> runAction) const;

 private:
  DeviceClass deviceClass_;
  WidgetHostSettings settings_;
  std::shared_ptr<const resources::ResourceBundle> resources_;
  std::shared_ptr<const calendar::DeviceCalendar> calendar_;
};

// The device's calendar and clock that the host put into the view environment: where every widget
// view reads "now" and the day from. A view laid out by no WidgetHost is a programmer error (it
// asserts; a release build then reads the system's calendar).
const calendar::DeviceCalendar& deviceCalendar(const ui::Environment& environment);

// What a tap at the point (in points, from the widget's top-leading corner) runs: the action of the
// button or gesture under it, front to back; nothing when nothing tappable is there.
std::optional<ui::Action> actionAt(const ui::LayoutRecord& widget, ui::Point point);

}  // namespace pellory::widgetkit
