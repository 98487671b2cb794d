#include "cli/watch_widget_commands.h"

#include <memory>
#include <optional>
#include <vector>

#include "cli/cli_options.h"
#include "cli/layout_image_file.h"
#include "cli/timeline_json.h"
#include "cli/unread_snapshot.h"
#include "cli/watch_complication_rendering.h"
#include "platform/drawing/pango_text_measurer.h"
#include "platform/ui/inspect.h"
#include "platform/widgetkit/timeline_request.h"
#include "watchwidget/pellory_watch_widget.h"
#include "watchwidget/watch_snapshot_loader.h"

namespace pellory::cli {
namespace {

using watchwidget::WatchWidgetEntry;

struct WatchWidgetArguments {
  std::string request;  // request
  std::string family;
  bool preview = false;
  std::string out;  // render
  DataDirOption dataDir;
  CalendarOptions calendar;
};

std::string entriesJson(const std::vector<WatchWidgetEntry>& entries,
                        const std::optional<widgetkit::TimelineReloadPolicy>& policy) {
  std::vector<DatedSnapshot> dated;
  for (const WatchWidgetEntry& entry : entries) dated.push_back({entry.date, &entry.sharable});
  return timelineJson(dated, "sharable", policy);
}

// The family is checked before the process starts, so that a bad one reads nothing.
widgetkit::TimelineProviderContext startRun(const WatchWidgetArguments& arguments) {
  const widgetkit::TimelineProviderContext context =
      watchComplicationContext(arguments.family, arguments.preview);
  startWatchWidgetProcess(arguments.dataDir.device(base::DeviceKind::Watch), arguments.calendar.calendar(),
                          arguments.calendar.preferredLanguages());
  return context;
}

void runRequest(const WatchWidgetArguments& arguments, const CommandOutput& output) {
  const widgetkit::TimelineProviderContext context = startRun(arguments);
  const widgetkit::TimelineRequest request = widgetkit::timelineRequestNamed(arguments.request).value();
  const widgetkit::TimelineAnswer<WatchWidgetEntry> answer =
      widgetkit::askProvider(watchwidget::PelloryWatchWidget{}.provider(), request, context);
  failOnUnreadSnapshot(request, context.isPreview, watchwidget::lastWatchSnapshotRead, "watch's snapshot");
  output.out << entriesJson(answer.entries, answer.policy) << std::endl;
}

ui::LayoutRecord layOut(const WatchWidgetArguments& arguments) {
  const widgetkit::TimelineProviderContext context = startRun(arguments);
  drawing::PangoTextMeasurer measurer;
  return layOutWatchComplication(context, watchComplicationEntry(context), measurer);
}

void runRender(const WatchWidgetArguments& arguments, const CommandOutput& output) {
  checkImageFile(arguments.out);
  const ui::Size pixels = writeWatchComplicationImage(layOut(arguments), arguments.out);
  output.out << renderedImageJson(arguments.out, pixels) << std::endl;
}

void runTree(const WatchWidgetArguments& arguments, const CommandOutput& output) {
  output.out << ui::dumpJSON(layOut(arguments)) << std::endl;
}

CLI::App* addCommand(CLI::App& group, const char* name, const char* description,
                     WatchWidgetArguments& arguments) {
  CLI::App* command = group.add_subcommand(name, description);
  command
      ->add_option(
          "--family", arguments.family,
          "The complication: accessoryCircular, accessoryRectangular, accessoryInline or accessoryCorner")
      ->required();
  command->add_flag("--preview", arguments.preview, "Ask as the complication gallery does");
  addDataDirOption(*command, arguments.dataDir);
  addCalendarOptions(*command, arguments.calendar);
  addLanguagesOption(*command, arguments.calendar);
  return command;
}

}  // namespace

void registerWatchWidgetCommands(CLI::App& app, const CommandOutput& output) {
  CLI::App* group = app.add_subcommand(
      "watch-widget",
      "Run the watch's complication extension as the watch's platform would, on the watch's cache");
  group->require_subcommand(1);

  auto request = std::make_shared<WatchWidgetArguments>();
  CLI::App* requestCommand =
      addCommand(*group, "request", "Ask the timeline provider for content, print the JSON", *request);
  requestCommand->add_option("REQUEST", request->request, "placeholder, snapshot or timeline")
      ->required()
      ->check(CLI::IsMember({"placeholder", "snapshot", "timeline"}));
  requestCommand->callback([request, output] { runRequest(*request, output); });

  auto render = std::make_shared<WatchWidgetArguments>();
  CLI::App* renderCommand = addCommand(
      *group, "render", "Draw the complication's timeline entry over a black face to PNG or SVG", *render);
  renderCommand->add_option("--out", render->out, "FILE.png or FILE.svg")->required();
  renderCommand->callback([render, output] { runRender(*render, output); });

  auto tree = std::make_shared<WatchWidgetArguments>();
  addCommand(*group, "tree", "Print the complication's laid-out tree as JSON: frames, texts, colours", *tree)
      ->callback([tree, output] { runTree(*tree, output); });
}

}  // namespace pellory::cli
