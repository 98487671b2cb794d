#include "cli/watch_complication_rendering.h"

#include <memory>
#include <optional>

#include "cli/command_line.h"
#include "cli/layout_image_file.h"
#include "cli/unread_snapshot.h"
#include "platform/resources/resource_bundle.h"
#include "platform/widgetkit/device_class.h"
#include "platform/widgetkit/extension_resources.h"
#include "platform/widgetkit/timeline_request.h"
#include "platform/widgetkit/widget_host.h"
#include "watchwidget/pellory_watch_widget.h"
#include "watchwidget/watch_snapshot_loader.h"
#include "watchwidget/watch_widget_process.h"

namespace pellory::cli {
namespace {

// Watch faces are black behind their complications.
constexpr ui::RGBA kWatchFace{0, 0, 0, 1};

std::shared_ptr<const resources::ResourceBundle> extensionResources() {
  base::Result<std::shared_ptr<const resources::ResourceBundle>> bundle =
      widgetkit::extensionResources("PelloryWatchWidgetExtension");
  if (!bundle) throw CommandError("the complication extension's resources: " + bundle.error().message);
  return std::move(bundle).value();
}

// The watch shows its complications in the dark, whatever its settings say of the phone-style
// appearance; the host shows every accessory family vibrant.
widgetkit::WidgetHost watchHost() {
  widgetkit::WidgetHostSettings settings;
  settings.colorScheme = ui::ColorScheme::Dark;
  settings.preferredLanguages = watchwidget::watchWidgetProcess().environment().preferredLanguages;
  return widgetkit::WidgetHost(widgetkit::DeviceClass::watch45mm(), settings, extensionResources(),
                               std::make_shared<const calendar::DeviceCalendar>(
                                   watchwidget::watchWidgetProcess().environment().calendar));
}

}  // namespace

void startWatchWidgetProcess(const storage::Device& watch, const calendar::DeviceCalendar& calendar,
                             std::vector<std::string> languages) {
  widgetkit::ExtensionEnvironment environment = watchwidget::watchWidgetProcess().defaults();
  environment.device = watch;
  environment.calendar = calendar;
  environment.localizedString = widgetkit::localizedStrings(extensionResources(), languages);
  environment.preferredLanguages = std::move(languages);
  watchwidget::watchWidgetProcess().configure(std::move(environment));
}

widgetkit::TimelineProviderContext watchComplicationContext(const std::string& family, bool preview) {
  const base::Result<base::WidgetFamily> offered =
      widgetkit::offeredFamily(watchwidget::PelloryWatchWidget{}.configuration(), family);
  if (!offered) throw CommandError(offered.error().message);
  return widgetkit::TimelineProviderContext::onWatch(*offered, preview);
}

watchwidget::WatchWidgetEntry watchComplicationEntry(const widgetkit::TimelineProviderContext& context) {
  std::optional<watchwidget::WatchWidgetEntry> entry =
      widgetkit::entryToDraw(watchwidget::PelloryWatchWidget{}.provider(), context);
  if (!entry) throw CommandError("the provider gave no entry");
  failOnUnreadSnapshot(widgetkit::drawnRequest(context), context.isPreview,
                       watchwidget::lastWatchSnapshotRead, "watch's snapshot");
  return std::move(*entry);
}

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
