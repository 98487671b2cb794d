#include "cli/watch_complication_rendering.h"

#include <memory>
#include <optional>

#include "cli/command_line.h"
#include "cli/layout_image_file.h"
#include "platform/resources/resource_bundle.h"
#include "platform/widgetkit/device_class.h"
#include "platform/widgetkit/extension_resources.h"
#include "platform/widgetkit/timeline_request.h"
#include "platform/widgetkit/widget_host.h"
#include "watchwidget/pellory_watch_widget.h"
#include "watchwidget/watch_widget_process.h"

namespace pellory::cli {
namespace {

// Watch faces are black behind their complications.
constexpr ui::RGBA kWatchFace{0, 0, 0, 1};

// The watch shows its complications in the dark, whatever its settings say of the phone-style
// appearance; the host shows every accessory family vibrant.
widgetkit::WidgetHost watchHost() {
  widgetkit::WidgetHostSettings settings;
  settings.colorScheme = ui::ColorScheme::Dark;
  settings.preferredLanguages = watchwidget::watchWidgetProcess().environment().preferredLanguages;
  return widgetkit::WidgetHost(widgetkit::DeviceClass::watch45mm(), settings, watchWidgetResources(),
                               std::make_shared<const calendar::DeviceCalendar>(
                                   watchwidget::watchWidgetProcess().environment().calendar));
}

}  // namespace

ui::LayoutRecord layOutWatchComplication(const widgetkit::TimelineProviderContext& context,
                                         watchwidget::WatchWidgetEntry entry, ui::TextMeasurer& measurer) {
  const watchwidget::PelloryWatchWidget widget;
  base::Result<ui::LayoutRecord> record =
      watchHost().layout(widget.content(std::move(entry)), widget.configuration(), context.family, measurer);
  if (!record) throw CommandError(record.error().message);
  return std::move(record).value();
}

ui::Size writeWatchComplicationImage(const ui::LayoutRecord& complication, const std::string& file) {
  return writeLayoutImage(complication, {.scale = widgetkit::kWatchDisplayScale, .background = kWatchFace},
                          file);
}

}  // namespace pellory::cli
