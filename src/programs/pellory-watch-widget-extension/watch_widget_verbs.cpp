#include "programs/pellory-watch-widget-extension/watch_widget_verbs.h"

#include <memory>
#include <optional>

#include "cli/timeline_json.h"
#include "cli/unread_snapshot.h"
#include "platform/widgetkit/extension_resources.h"
#include "platform/widgetkit/timeline_request.h"
#include "watchwidget/pellory_watch_widget.h"
#include "watchwidget/watch_snapshot_loader.h"
#include "watchwidget/watch_widget_process.h"

namespace pellory::cli {
namespace {

using watchwidget::WatchWidgetEntry;

struct RequestArguments {
  std::string request;
  WatchWidgetTarget target;

  std::vector<std::string> commandLine() const { return joined({"request", request}, target.commandLine()); }
};

// The families are checked before the process starts, so that a bad one reads nothing.
std::vector<widgetkit::TimelineProviderContext> startRun(const WatchWidgetTarget& target) {
  std::vector<widgetkit::TimelineProviderContext> contexts;
  for (const std::string& family : target.families)
    contexts.push_back(watchComplicationContext(family, target.preview));
  startWatchWidgetProcess(target.dataDir.device(base::DeviceKind::Watch), target.calendar.calendar(),
                          target.calendar.preferredLanguages());
  return contexts;
}

void runRequest(const RequestArguments& arguments, const CommandOutput& output) {
  const widgetkit::TimelineProviderContext context = startRun(arguments.target).front();
  const widgetkit::TimelineRequest request = widgetkit::timelineRequestNamed(arguments.request).value();
  const widgetkit::TimelineAnswer<WatchWidgetEntry> answer =
      widgetkit::askProvider(watchwidget::PelloryWatchWidget{}.provider(), request, context);
  failOnUnreadSnapshot(request, context.isPreview, watchwidget::lastWatchSnapshotRead, "watch's snapshot");
  std::vector<DatedSnapshot> dated;
  for (const WatchWidgetEntry& entry : answer.entries) dated.push_back({entry.date, &entry.sharable});
  arguments.target.json.stream(
      output, [&](std::ostream& out) { writeTimelineJson(out, dated, "sharable", answer.policy); });
}

struct ViewArguments {
  std::string verb;
  WatchWidgetTarget target;

  std::vector<std::string> commandLine() const { return joined({verb}, target.commandLine()); }
};

void runViews(const ViewArguments& arguments, const CommandOutput& output) {
  const std::vector<widgetkit::TimelineProviderContext> contexts = startRun(arguments.target);
  arguments.target.json.stream(output, [&](std::ostream& out) {
    // One a line: the stream ends the last one.
    for (std::size_t i = 0; i < contexts.size(); ++i)
      out << (i == 0 ? "" : "\n") << archivedWatchComplication(contexts[i]);
  });
}

}  // namespace

std::vector<std::string> WatchWidgetTarget::commandLine() const {
  std::vector<std::string> words;
  for (const std::string& family : families) words.push_back("--family=" + family);
  if (preview) words.emplace_back("--preview");
  return joined(joined(joined(std::move(words), commandLineOf(dataDir)), commandLineOf(calendar)),
                json.commandLine());
}

CLI::App* addWatchWidgetVerb(CLI::App& parent, const char* name, const char* description,
                             WatchWidgetTarget& target, Complications complications) {
  CLI::App* command = parent.add_subcommand(name, description);
  CLI::Option* family =
      command
          ->add_option("--family", target.families,
                       complications == Complications::one
                           ? "The complication: accessoryCircular, accessoryRectangular, accessoryInline or "
                             "accessoryCorner"
                           : "A complication (accessoryCircular, accessoryRectangular, accessoryInline or "
                             "accessoryCorner); again for more")
          ->required()
          ->type_name("FAMILY");
  if (complications == Complications::one)
    family->expected(1)->multi_option_policy(CLI::MultiOptionPolicy::Throw);
  command->add_flag("--preview", target.preview, "Ask as the complication gallery does");
  addDataDirOption(*command, target.dataDir);
  addCalendarOptions(*command, target.calendar);
  addLanguagesOption(*command, target.calendar);
  target.json.addTo(*command);
  return command;
}

void registerWatchWidgetExtensionVerbs(CLI::App& parent, const CommandOutput& output,
                                       const ExtensionForwarder& forward) {
  auto request = std::make_shared<RequestArguments>();
  CLI::App* requestCommand = addWatchWidgetVerb(
      parent, "request", "Ask the timeline provider for content, print the JSON", request->target);
  requestCommand->add_option("REQUEST", request->request, "placeholder, snapshot or timeline")
      ->required()
      ->check(CLI::IsMember({"placeholder", "snapshot", "timeline"}));
  requestCommand->callback(verbCallback(request, output, forward, &runRequest));

  auto view = std::make_shared<ViewArguments>();
  view->verb = "view";
  addWatchWidgetVerb(
      parent, "view",
      "Print the complication's timeline entry as the archived view the extension hands its host",
      view->target)
      ->callback(verbCallback(view, output, forward, &runViews));

  auto views = std::make_shared<ViewArguments>();
  views->verb = "views";
  addWatchWidgetVerb(parent, "views",
                     "Print the archived views of several complications from one run, one a line",
                     views->target, Complications::several)
      ->callback(verbCallback(views, output, forward, &runViews));
}

widgetkit::WidgetHost watchComplicationHost(const calendar::DeviceCalendar& deviceCalendar,
                                            const std::vector<std::string>& languages) {
  widgetkit::WidgetHostSettings settings;
  settings.colorScheme = ui::ColorScheme::Dark;
  settings.preferredLanguages = languages;
  return widgetkit::WidgetHost(widgetkit::DeviceClass::watch45mm(), settings, watchWidgetResources(),
                               std::make_shared<const calendar::DeviceCalendar>(deviceCalendar));
}

std::string archivedWatchComplication(const widgetkit::TimelineProviderContext& context) {
  const watchwidget::PelloryWatchWidget widget;
  base::Result<std::string> archive =
      watchComplicationHost(watchwidget::watchWidgetProcess().environment().calendar,
                            watchwidget::watchWidgetProcess().environment().preferredLanguages)
          .archive(widget.content(watchComplicationEntry(context)), context.family);
  if (!archive) throw CommandError(archive.error().message);
  return std::move(archive).value();
}

std::shared_ptr<const resources::ResourceBundle> watchWidgetResources() {
  base::Result<std::shared_ptr<const resources::ResourceBundle>> bundle =
      widgetkit::extensionResources("PelloryWatchWidgetExtension");
  if (!bundle) throw CommandError("the complication extension's resources: " + bundle.error().message);
  return std::move(bundle).value();
}

void startWatchWidgetProcess(const storage::Device& watch, const calendar::DeviceCalendar& calendar,
                             std::vector<std::string> languages) {
  widgetkit::ExtensionEnvironment environment =
      watchwidget::watchWidgetProcess().defaults(calendar, languages);
  environment.device = watch;
  environment.localizedString = widgetkit::localizedStrings(watchWidgetResources(), languages);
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

}  // namespace pellory::cli
