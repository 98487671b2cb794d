#include "cli/watch_complication_rendering.h"

#include <memory>
#include <optional>

#include "cli/command_line.h"
#include "cli/layout_image_file.h"
#include "platform/resources/resource_bundle.h"
#include "platform/widgetkit/device_class.h"
#include "platform/widgetkit/widget_host.h"
#include "watchwidget/pellory_watch_widget.h"
#include "watchwidget/watch_widget_process.h"

namespace pellory::cli {
namespace {

constexpr const char* kExtensionResources = "PelloryWatchWidgetExtension";
// Watch faces are black behind their complications.
constexpr ui::RGBA kWatchFace{0, 0, 0, 1};

std::shared_ptr<const resources::ResourceBundle> extensionResources() {
  static const Result<resources::ResourceBundle> bundle =
      resources::ResourceBundle::load(resources::defaultResourcesRoot(), kExtensionResources);
  if (!bundle) throw CommandError("the complication extension's resources: " + bundle.error().message);
  static const auto shared = std::make_shared<const resources::ResourceBundle>(*bundle);
  return shared;
}

std::vector<std::string> preferredLanguages() {
  static const std::vector<std::string> languages = widgetkit::preferredLanguagesFromEnvironment();
  return languages;
}

// The watch shows its complications in the dark, whatever its settings say of the phone-style
// appearance; the host shows every accessory family vibrant.
widgetkit::WidgetHost watchHost() {
  widgetkit::WidgetHostSettings settings;
  settings.colorScheme = ui::ColorScheme::Dark;
  settings.preferredLanguages = preferredLanguages();
  return widgetkit::WidgetHost(widgetkit::DeviceClass::watch45mm(), settings, extensionResources());
}

}  // namespace

void startWatchWidgetProcess(const Device& watch, const DeviceCalendar& calendar) {
  std::shared_ptr<const resources::ResourceBundle> resources = extensionResources();
  watchwidget::WatchWidgetProcess process = watchwidget::WatchWidgetProcess::defaults();
  process.device = watch;
  process.calendar = calendar;
  process.localizedString = [resources, languages = preferredLanguages()](std::string_view key) {
    return resources->localized(key, languages);
  };
  watchwidget::configureWatchWidgetProcess(std::move(process));
}

widgetkit::TimelineProviderContext watchComplicationContext(const std::string& family, bool preview) {
  const widgetkit::StaticConfiguration widget = watchwidget::PelloryWatchWidget{}.configuration();
  const std::optional<WidgetFamily> named = widgetFamilyNamed(family);
  if (!named || !widget.supports(*named)) {
    std::string offered;
    for (const WidgetFamily each : widget.supportedFamilies) {
      offered += (offered.empty() ? "" : ", ") + std::string(widgetFamilyName(each));
    }
    throw CommandError(widget.kind + " does not offer the family \"" + family + "\" (it offers " + offered +
                       ")");
  }
  return widgetkit::TimelineProviderContext::onWatch(*named, preview);
}

watchwidget::WatchWidgetEntry watchComplicationEntry(const widgetkit::TimelineProviderContext& context) {
  const watchwidget::WatchWidgetProvider provider = watchwidget::PelloryWatchWidget{}.provider();
  std::optional<watchwidget::WatchWidgetEntry> entry;
  if (context.isPreview) {
    provider.getSnapshot(context,
                         [&entry](watchwidget::WatchWidgetEntry given) { entry = std::move(given); });
  } else {
    provider.getTimeline(context, [&entry](widgetkit::Timeline<watchwidget::WatchWidgetEntry> timeline) {
      if (!timeline.entries.empty()) entry = std::move(timeline.entries.front());
    });
  }
  if (!entry) throw CommandError("the provider gave no entry");
  return std::move(*entry);
}

ui::LayoutRecord layOutWatchComplication(const widgetkit::TimelineProviderContext& context,
                                         watchwidget::WatchWidgetEntry entry, ui::TextMeasurer& measurer) {
  const watchwidget::PelloryWatchWidget widget;
  Result<ui::LayoutRecord> record =
      watchHost().layout(widget.content(std::move(entry)), widget.configuration(), context.family, measurer);
  if (!record) throw CommandError(record.error().message);
  return std::move(record).value();
}

ui::Size writeWatchComplicationImage(const ui::LayoutRecord& complication, const std::string& file) {
  return writeLayoutImage(complication, {.scale = widgetkit::kWatchDisplayScale, .background = kWatchFace},
                          file);
}

}  // namespace pellory::cli
