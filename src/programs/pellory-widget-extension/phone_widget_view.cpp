#include "programs/pellory-widget-extension/phone_widget_view.h"

#include <memory>

#include "cli/cli_options.h"
#include "cli/command_line.h"
#include "cli/unread_snapshot.h"
#include "phonewidget/extension_process.h"
#include "phonewidget/persistence_service.h"
#include "phonewidget/toggle_action_text.h"
#include "phonewidget/widget_bundle.h"
#include "platform/resources/resource_bundle.h"
#include "platform/widgetkit/extension_resources.h"
#include "platform/widgetkit/timeline_request.h"
#include "platform/widgetkit/widget_host_settings.h"

namespace pellory::cli {
namespace {

// The host's settings: the phone's settings.json with the run's options over it, in the languages.
widgetkit::WidgetHostSettings hostSettings(const storage::Device& phone, const WidgetLookOptions& look,
                                           const std::vector<std::string>& languages) {
  const base::Result<storage::DeviceSettings> stored = phone.loadSettings();
  if (!stored) throw CommandError(stored.error().message);
  storage::DeviceSettings settings = *stored;
  if (!look.appearance.empty()) settings.appearance = look.appearance;
  if (!look.renderingMode.empty()) settings.renderingMode = look.renderingMode;
  if (!look.platformVersion.empty()) settings.platformVersion = look.platformVersion;
  base::Result<widgetkit::WidgetHostSettings> host =
      widgetkit::WidgetHostSettings::fromDevice(settings, languages);
  if (!host) throw CommandError(host.error().message);
  return std::move(host).value();
}

std::shared_ptr<const resources::ResourceBundle> extensionResources() {
  base::Result<std::shared_ptr<const resources::ResourceBundle>> bundle =
      widgetkit::extensionResources("PelloryWidgetExtension");
  if (!bundle) throw CommandError("the extension's resources: " + bundle.error().message);
  return std::move(bundle).value();
}

struct ViewArguments {
  WidgetTargetOptions target;
  WidgetLookOptions look;
  ExtensionRunOptions run;

  std::vector<std::string> commandLine() const { return viewCommandLine(target, look, run); }
};

void runView(const ViewArguments& arguments, const CommandOutput& output) {
  startExtensionProcess(arguments.run, output);
  const std::string archive = archivedPhoneWidget(arguments.run.dataDir.device(base::DeviceKind::Phone),
                                                  arguments.target, arguments.look);
  arguments.run.json.print(output, archive);
}

struct ViewsArguments {
  std::vector<std::string> widgets;  // KIND:FAMILY[:preview]
  WidgetLookOptions look;
  ExtensionRunOptions run;

  std::vector<WidgetTargetOptions> targets() const {
    std::vector<WidgetTargetOptions> targets;
    for (const std::string& word : widgets) targets.push_back(widgetOfWord(word));
    return targets;
  }
  std::vector<std::string> commandLine() const { return viewsCommandLine(targets(), look, run); }
};

// One start of the extension answers every request, each archive a line, in the order asked.
void runViews(const ViewsArguments& arguments, const CommandOutput& output) {
  const std::vector<WidgetTargetOptions> targets = arguments.targets();
  startExtensionProcess(arguments.run, output);
  const storage::Device phone = arguments.run.dataDir.device(base::DeviceKind::Phone);
  for (const WidgetTargetOptions& target : targets) {
    output.out << archivedPhoneWidget(phone, target, arguments.look) << '\n';
  }
  output.out << std::flush;
}

struct ActionArguments {
  std::string description;
  ExtensionRunOptions run;

  std::vector<std::string> commandLine() const { return actionCommandLine(description, run); }
};

void runAction(const ActionArguments& arguments, const CommandOutput& output) {
  startExtensionProcess(arguments.run, output);
  runWidgetAction(arguments.description);
}

}  // namespace

void registerWidgetViewVerbs(CLI::App& parent, const CommandOutput& output,
                             const ExtensionForwarder& forward) {
  auto view = std::make_shared<ViewArguments>();
  CLI::App* viewCommand = parent.add_subcommand(
      "view", "Print the widget's timeline entry as the archived view the extension hands its host");
  addWidgetTargetOptions(*viewCommand, view->target);
  addWidgetLookOptions(*viewCommand, view->look);
  addExtensionRunOptions(*viewCommand, view->run);
  viewCommand->callback(verbCallback(view, output, forward, &runView));

  auto views = std::make_shared<ViewsArguments>();
  CLI::App* viewsCommand = parent.add_subcommand(
      "views", "Print the archived views of several widgets, one line each, from one run of the extension");
  viewsCommand->add_option("--widget", views->widgets, "KIND:FAMILY, or KIND:FAMILY:preview; again for more")
      ->type_name("KIND:FAMILY")
      ->required();
  addWidgetLookOptions(*viewsCommand, views->look);
  // One line a widget on standard output: no -o.
  addDataDirOption(*viewsCommand, views->run.dataDir);
  addCalendarOptions(*viewsCommand, views->run.calendar);
  addLanguagesOption(*viewsCommand, views->run.calendar);
  viewsCommand->callback(verbCallback(views, output, forward, &runViews));

  auto action = std::make_shared<ActionArguments>();
  CLI::App* actionCommand =
      parent.add_subcommand("run-action", "Run what a tapped view's action describes, as a tap on it does");
  actionCommand
      ->add_option("DESCRIPTION", action->description, "Such as \"UpdateGoalIntent coreDataObjectID=G1\"")
      ->required();
  // An action prints nothing of its own: no -o.
  addDataDirOption(*actionCommand, action->run.dataDir);
  addCalendarOptions(*actionCommand, action->run.calendar);
  actionCommand->callback(verbCallback(action, output, forward, &runAction));
}

// The phone and the clock of the run: where the host's own JSON goes is none of the extension's business.
std::vector<std::string> deviceCommandLine(const ExtensionRunOptions& run) {
  return joined(commandLineOf(run.dataDir), commandLineOf(run.calendar));
}

std::vector<std::string> viewCommandLine(const WidgetTargetOptions& target, const WidgetLookOptions& look,
                                         const ExtensionRunOptions& run) {
  return joined(joined(joined({"view"}, commandLineOf(target)), commandLineOf(look)), deviceCommandLine(run));
}

std::vector<std::string> viewsCommandLine(const std::vector<WidgetTargetOptions>& targets,
                                          const WidgetLookOptions& look, const ExtensionRunOptions& run) {
  std::vector<std::string> words = {"views"};
  for (const WidgetTargetOptions& target : targets) words.push_back("--widget=" + widgetWord(target));
  return joined(joined(words, commandLineOf(look)), deviceCommandLine(run));
}

std::string widgetWord(const WidgetTargetOptions& target) {
  return target.kind + ":" + target.family + (target.preview ? ":preview" : "");
}

WidgetTargetOptions widgetOfWord(const std::string& word) {
  const std::size_t first = word.find(':');
  const std::size_t second = first == std::string::npos ? first : word.find(':', first + 1);
  WidgetTargetOptions target;
  target.kind = word.substr(0, first);
  target.family = first == std::string::npos ? "" : word.substr(first + 1, second - first - 1);
  const std::string rest = second == std::string::npos ? "" : word.substr(second + 1);
  target.preview = rest == "preview";
  if (target.kind.empty() || target.family.empty() || (second != std::string::npos && !target.preview)) {
    throw CommandError("--widget: \"" + word + "\" is not KIND:FAMILY or KIND:FAMILY:preview");
  }
  return target;
}

std::vector<std::string> actionCommandLine(const std::string& description, const ExtensionRunOptions& run) {
  // The description last, after "--": it is taken as it is, whatever it starts with.
  return joined(joined({"run-action"}, deviceCommandLine(run)), {"--", description});
}

void addWidgetLookOptions(CLI::App& command, WidgetLookOptions& options) {
  command.add_option("--scale", options.scale, "Pixels per point (default the phone's, 3)")
      ->type_name("S")
      ->check(finiteRange(0.25, 8.0));
  command.add_option("--appearance", options.appearance, "light or dark (default the phone's setting)")
      ->type_name("light|dark")
      ->check(CLI::IsMember({"light", "dark"}));
  command
      .add_option("--rendering-mode", options.renderingMode,
                  "fullColor, accented or vibrant (default the phone's setting)")
      ->type_name("MODE")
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

std::vector<std::string> commandLineOf(const WidgetLookOptions& options) {
  std::vector<std::string> words;
  if (!options.appearance.empty()) words.push_back("--appearance=" + options.appearance);
  if (!options.renderingMode.empty()) words.push_back("--rendering-mode=" + options.renderingMode);
  if (!options.platformVersion.empty()) words.push_back("--platform-version=" + options.platformVersion);
  return words;
}

widgetkit::WidgetHost phoneWidgetHost(const storage::Device& phone, const WidgetLookOptions& look,
                                      const calendar::DeviceCalendar& calendar,
                                      const std::vector<std::string>& languages) {
  return widgetkit::WidgetHost(widgetkit::DeviceClass::phone430(), hostSettings(phone, look, languages),
                               extensionResources(),
                               std::make_shared<const calendar::DeviceCalendar>(calendar));
}

std::string archivedPhoneWidget(const storage::Device& phone, const WidgetTargetOptions& target,
                                const WidgetLookOptions& look) {
  const widgetkit::TimelineProviderContext context = providerContext(target);
  const widgetkit::WidgetHost host =
      phoneWidgetHost(phone, look, phonewidget::extensionProcess().environment().calendar,
                      phonewidget::extensionProcess().environment().preferredLanguages);
  const std::optional<phonewidget::PhoneWidget> widget =
      phonewidget::WidgetBundle_widget{}.widget(target.kind, host.settings().platformVersion);
  if (!widget) throw CommandError("unknown widget kind \"" + target.kind + "\"");
  // Handed to the view, which owns it while it is archived: no second copy of a large snapshot.
  std::optional<phonewidget::SimpleEntry> entry = widgetkit::entryToDraw(widget->provider, context);
  if (!entry) throw CommandError("the provider gave no entry");
  failOnUnreadSnapshot(
      widgetkit::drawnRequest(context), context.isPreview,
      [] { return phonewidget::PersistenceService::shared().lastLoadStatus(); }, "widget snapshot");
  base::Result<std::string> archive = host.archive(widget->content(std::move(*entry)), context.family);
  if (!archive) throw CommandError(archive.error().message);
  return std::move(archive).value();
}

void runWidgetAction(const std::string& description) {
  const base::Result<intents::IntentResult> result = phonewidget::runToggleActionText(description);
  if (!result) throw CommandError(result.error().message);
}

}  // namespace pellory::cli
