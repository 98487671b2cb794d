#include "programs/pellory-widget-host/phone_widget_rendering.h"

#include <sstream>

#include "cli/extension_program.h"
#include "cli/layout_image_file.h"
#include "phonewidget/widget_bundle.h"
#include "platform/drawing/renderer.h"
#include "platform/widgetkit/widget_host.h"

namespace pellory::cli {

PhoneWidgetExtension extensionProgram(const ExtensionRunOptions& run, const CommandOutput& output) {
  return {
      [run, output](const std::vector<WidgetTargetOptions>& targets, const WidgetLookOptions& look) {
        return lastLinesOfExtension(kPhoneWidgetExtensionProgram, viewsCommandLine(targets, look, run),
                                    targets.size(), output);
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
      [phone](const std::vector<WidgetTargetOptions>& targets, const WidgetLookOptions& look) {
        std::vector<std::string> archives;
        for (const WidgetTargetOptions& target : targets)
          archives.push_back(archivedPhoneWidget(phone, target, look));
        return archives;
      },
      &runWidgetAction,
  };
}

std::vector<LaidOutWidget> layOutPhoneWidgets(const PhoneWidgetExtension& extension,
                                              const storage::Device& phone,
                                              const calendar::DeviceCalendar& calendar,
                                              const std::vector<std::string>& languages,
                                              const std::vector<WidgetTargetOptions>& targets,
                                              const WidgetLookOptions& look, ui::TextMeasurer& measurer) {
  std::vector<widgetkit::TimelineProviderContext> contexts;
  for (const WidgetTargetOptions& target : targets) contexts.push_back(providerContext(target));
  const widgetkit::WidgetHost host = phoneWidgetHost(phone, look, calendar, languages);
  std::vector<phonewidget::PhoneWidget> widgets;
  for (const WidgetTargetOptions& target : targets) {
    std::optional<phonewidget::PhoneWidget> widget =
        phonewidget::WidgetBundle_widget{}.widget(target.kind, host.settings().platformVersion);
    if (!widget) throw CommandError("unknown widget kind \"" + target.kind + "\"");
    widgets.push_back(std::move(*widget));
  }
  const std::vector<std::string> archives = extension.archivedViews(targets, look);
  std::vector<LaidOutWidget> laidOut;
  for (std::size_t i = 0; i < targets.size(); ++i) {
    base::Result<ui::LayoutRecord> record = host.layoutArchived(
        archives[i], widgets[i].configuration, contexts[i].family, measurer, extension.runAction);
    if (!record) throw CommandError(record.error().message);
    laidOut.push_back({targets[i].kind, targets[i].family, std::move(record).value(),
                       look.scale.value_or(host.deviceClass().displayScale)});
  }
  return laidOut;
}

LaidOutWidget layOutPhoneWidget(const PhoneWidgetExtension& extension, const storage::Device& phone,
                                const calendar::DeviceCalendar& calendar,
                                const std::vector<std::string>& languages, const WidgetTargetOptions& target,
                                const WidgetLookOptions& look, ui::TextMeasurer& measurer) {
  return std::move(
      layOutPhoneWidgets(extension, phone, calendar, languages, {target}, look, measurer).front());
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
