#include "cli/phone_widget_rendering.h"

#include <sstream>

#include "cli/extension_program.h"
#include "cli/layout_image_file.h"
#include "phonewidget/widget_bundle.h"
#include "platform/drawing/renderer.h"
#include "platform/widgetkit/widget_host.h"

namespace pellory::cli {

PhoneWidgetExtension extensionProgram(const ExtensionRunOptions& run, const CommandOutput& output) {
  return {
      [run, output](const WidgetTargetOptions& target, const WidgetLookOptions& look) {
        return lastLineOfExtension(kPhoneWidgetExtensionProgram, viewCommandLine(target, look, run), output);
      },
      [run, output](const std::string& description) {
        // The extension's own lines were shown with the view it drew; only its messages matter here.
        std::ostringstream ownLines;
        runExtension(kPhoneWidgetExtensionProgram, actionCommandLine(description, run),
                     {ownLines, output.err});
      },
  };
}

PhoneWidgetExtension extensionInThisProcess(const storage::Device& phone) {
  return {
      [phone](const WidgetTargetOptions& target, const WidgetLookOptions& look) {
        return archivedPhoneWidget(phone, target, look);
      },
      &runWidgetAction,
  };
}

LaidOutWidget layOutPhoneWidget(const PhoneWidgetExtension& extension, const storage::Device& phone,
                                const calendar::DeviceCalendar& calendar,
                                const std::vector<std::string>& languages, const WidgetTargetOptions& target,
                                const WidgetLookOptions& look, ui::TextMeasurer& measurer) {
  const widgetkit::TimelineProviderContext context = providerContext(target);
  const widgetkit::WidgetHost host = phoneWidgetHost(phone, look, calendar, languages);
  const std::optional<phonewidget::PhoneWidget> widget =
      phonewidget::WidgetBundle_widget{}.widget(target.kind, host.settings().platformVersion);
  if (!widget) throw CommandError("unknown widget kind \"" + target.kind + "\"");
  const std::string archive = extension.archivedView(target, look);
  base::Result<ui::LayoutRecord> record =
      host.layoutArchived(archive, widget->configuration, context.family, measurer, extension.runAction);
  if (!record) throw CommandError(record.error().message);
  return {target.kind, target.family, std::move(record).value(),
          look.scale.value_or(host.deviceClass().displayScale)};
}

ui::Size writeWidgetImage(const LaidOutWidget& widget, const std::string& file) {
  return writeLayoutImage(widget.record, {.scale = widget.scale}, file);
}

std::optional<std::string> tapPhoneWidget(const LaidOutWidget& widget, ui::Point point) {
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
