#include "cli/phone_widget_rendering.h"

#include <memory>

#include "cli/cli_options.h"
#include "cli/command_line.h"
#include "cli/layout_image_file.h"
#include "cli/unread_snapshot.h"
#include "phonewidget/extension_process.h"
#include "phonewidget/persistence_service.h"
#include "phonewidget/widget_bundle.h"
#include "platform/calendar/preferred_languages.h"
#include "platform/drawing/renderer.h"
#include "platform/resources/resource_bundle.h"
#include "platform/widgetkit/extension_resources.h"
#include "platform/widgetkit/timeline_request.h"
#include "platform/widgetkit/widget_host.h"

namespace pellory::cli {
namespace {

// The host's settings: the phone's settings.json with the run's options over it.
widgetkit::WidgetHostSettings hostSettings(const storage::Device& phone, const WidgetLookOptions& look) {
  const base::Result<storage::DeviceSettings> stored = phone.loadSettings();
  if (!stored) throw CommandError(stored.error().message);
  storage::DeviceSettings settings = *stored;
  if (!look.appearance.empty()) settings.appearance = look.appearance;
  if (!look.renderingMode.empty()) settings.renderingMode = look.renderingMode;
  if (!look.platformVersion.empty()) settings.platformVersion = look.platformVersion;
  base::Result<widgetkit::WidgetHostSettings> host =
      widgetkit::WidgetHostSettings::fromDevice(settings, calendar::preferredLanguagesFromEnvironment());
  if (!host) throw CommandError(host.error().message);
  return std::move(host).value();
}

std::shared_ptr<const resources::ResourceBundle> extensionResources() {
  base::Result<std::shared_ptr<const resources::ResourceBundle>> bundle =
      widgetkit::extensionResources("PelloryWidgetExtension");
  if (!bundle) throw CommandError("the extension's resources: " + bundle.error().message);
  return std::move(bundle).value();
}

}  // namespace

void addWidgetLookOptions(CLI::App& command, WidgetLookOptions& options) {
  command.add_option("--scale", options.scale, "Pixels per point (default the phone's, 3)")
      ->check(finiteRange(0.25, 8.0));
  command.add_option("--appearance", options.appearance, "light or dark (default the phone's setting)")
      ->check(CLI::IsMember({"light", "dark"}));
  command
      .add_option("--rendering-mode", options.renderingMode,
                  "fullColor, accented or vibrant (default the phone's setting)")
      ->check(CLI::IsMember({"fullColor", "accented", "vibrant"}));
  command
      .add_option("--platform-version", options.platformVersion,
                  "The phone's platform version, such as 16.4 or 17.0 (default the phone's setting)")
      ->type_name("V")
      ->check([](const std::string& text) -> std::string {
        if (widgetkit::parsePlatformVersion(text)) return {};
        return "expected a version such as 16.4 or 17.0, not \"" + text + "\"";
      });
}

LaidOutWidget layOutPhoneWidget(const storage::Device& phone, const WidgetTargetOptions& target,
                                const WidgetLookOptions& look, ui::TextMeasurer& measurer) {
  const widgetkit::TimelineProviderContext context = providerContext(target);
  const widgetkit::WidgetHost host(widgetkit::DeviceClass::phone430(), hostSettings(phone, look),
                                   extensionResources(),
                                   std::make_shared<const calendar::DeviceCalendar>(
                                       phonewidget::extensionProcess().environment().calendar));
  const std::optional<phonewidget::PhoneWidget> widget =
      phonewidget::WidgetBundle_widget{}.widget(target.kind, host.settings().platformVersion);
  if (!widget) throw CommandError("unknown widget kind \"" + target.kind + "\"");
  // Handed to the view, which owns it for the layout: no second copy of a large snapshot.
  std::optional<phonewidget::SimpleEntry> entry = widgetkit::entryToDraw(widget->provider, context);
  if (!entry) throw CommandError("the provider gave no entry");
  failOnUnreadSnapshot(
      widgetkit::drawnRequest(context), context.isPreview,
      [] { return phonewidget::PersistenceService::shared().lastLoadStatus(); }, "widget snapshot");
  base::Result<ui::LayoutRecord> record =
      host.layout(widget->content(std::move(*entry)), widget->configuration, context.family, measurer);
  if (!record) throw CommandError(record.error().message);
  return {target.kind, target.family, std::move(record).value(),
          look.scale.value_or(host.deviceClass().displayScale)};
}

ui::Size writeWidgetImage(const LaidOutWidget& widget, const std::string& file) {
  return writeLayoutImage(widget.record, {.scale = widget.scale}, file);
}

std::optional<std::string> tapPhoneWidget(const storage::Device& phone, const WidgetTargetOptions& target,
                                          const WidgetLookOptions& look, ui::Point point,
                                          ui::TextMeasurer& measurer) {
  const LaidOutWidget widget = layOutPhoneWidget(phone, target, look, measurer);
  const std::optional<ui::Action> action = widgetkit::actionAt(widget.record, point);
  if (!action) return std::nullopt;
  (*action)();
  return action->description;
}

std::optional<ui::Point> tapTargetCentre(const LaidOutWidget& widget, const std::string& actionDescription) {
  for (const ui::LayoutNode& node : widget.record.nodes) {
    if (node.action.description != actionDescription) continue;
    const ui::Point centre{node.frame.midX(), node.frame.midY()};
    // The centre of the button's frame is where its own tap shape lies, unless something is in front.
    if (const auto found = widgetkit::actionAt(widget.record, centre);
        found && found->description == actionDescription)
      return centre;
  }
  return std::nullopt;
}

}  // namespace pellory::cli
