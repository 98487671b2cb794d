#include "programs/pellory-watch-widget-host/watch_widget_commands.h"

#include <filesystem>
#include <memory>
#include <vector>

#include "cli/cli_options.h"
#include "cli/extension_program.h"
#include "cli/layout_image_file.h"
#include "platform/drawing/pango_text_measurer.h"
#include "platform/ui/inspect.h"
#include "programs/pellory-watch-widget-extension/watch_widget_verbs.h"
#include "programs/pellory-watch-widget-host/watch_complication_rendering.h"
#include "watchwidget/pellory_watch_widget.h"

namespace pellory::cli {
namespace {

struct ViewArguments {
  WatchWidgetTarget target;
  std::string out;  // render
};

// The host's side of a view verb: the extension's program archives the entry's view, the host lays it out.
ui::LayoutRecord layOut(const ViewArguments& arguments, const CommandOutput& output) {
  const widgetkit::TimelineProviderContext context =
      watchComplicationContext(arguments.target.family(), arguments.target.preview);
  const calendar::DeviceCalendar calendar = arguments.target.calendar.calendar();
  // The host's own JSON goes where -o says; the extension's archive comes back on its stdout.
  WatchWidgetTarget extensionTarget = arguments.target;
  extensionTarget.json = {};
  const std::string archive = lastLineOfExtension(kWatchWidgetExtensionProgram,
                                                  joined({"view"}, extensionTarget.commandLine()), output);
  drawing::PangoTextMeasurer measurer;
  return layOutWatchComplication(context, calendar, arguments.target.calendar.preferredLanguages(), archive,
                                 measurer);
}

void runRender(const ViewArguments& arguments, const CommandOutput& output) {
  checkImageFile(arguments.out);
  const ui::Size pixels = writeWatchComplicationImage(layOut(arguments, output), arguments.out);
  arguments.target.json.print(output, renderedImageJson(arguments.out, pixels));
}

void runTree(const ViewArguments& arguments, const CommandOutput& output) {
  arguments.target.json.print(output, ui::dumpJSON(layOut(arguments, output)));
}

struct DrawArguments {
  WatchWidgetTarget target;
  std::string outDir;
};

// Every complication asked for from one run of the extension, as after a reload of every timeline: each
// drawn into the folder as PelloryWatchWidget-FAMILY.png, with its line.
void runDraw(const DrawArguments& arguments, const CommandOutput& output) {
  std::vector<widgetkit::TimelineProviderContext> contexts;
  for (const std::string& family : arguments.target.families)
    contexts.push_back(watchComplicationContext(family, arguments.target.preview));
  WatchWidgetTarget extensionTarget = arguments.target;
  extensionTarget.json = {};
  const std::vector<std::string> archives =
      lastLinesOfExtension(kWatchWidgetExtensionProgram, joined({"views"}, extensionTarget.commandLine()),
                           contexts.size(), output);
  const calendar::DeviceCalendar calendar = arguments.target.calendar.calendar();
  drawing::PangoTextMeasurer measurer;
  arguments.target.json.stream(output, [&](std::ostream& out) {
    for (std::size_t i = 0; i < contexts.size(); ++i) {
      const ui::LayoutRecord record = layOutWatchComplication(
          contexts[i], calendar, arguments.target.calendar.preferredLanguages(), archives[i], measurer);
      const std::string& family = arguments.target.families[i];
      const std::string kind = watchwidget::kWatchWidgetKind;
      const std::string file =
          (std::filesystem::path(arguments.outDir) / (kind + "-" + family + ".png")).string();
      out << (i == 0 ? "" : "\n")
          << drawnWidgetJson(kind, family, file, writeWatchComplicationImage(record, file), record);
    }
  });
}

}  // namespace

void registerWatchWidgetCommands(CLI::App& app, const CommandOutput& output) {
  CLI::App* group = app.add_subcommand(
      "watch-widget",
      "Run the watch's complication extension as the watch's platform would, on the watch's cache");
  group->require_subcommand(1);
  registerWatchWidgetExtensionVerbs(*group, output, [output](const std::vector<std::string>& commandLine) {
    runExtension(kWatchWidgetExtensionProgram, commandLine, output);
  });

  auto render = std::make_shared<ViewArguments>();
  CLI::App* renderCommand = addWatchWidgetVerb(
      *group, "render", "Draw the complication's timeline entry over a black face to PNG or SVG",
      render->target);
  renderCommand->add_option("--out", render->out, "FILE.png or FILE.svg")->type_name("FILE")->required();
  renderCommand->callback([render, output] { runRender(*render, output); });

  auto tree = std::make_shared<ViewArguments>();
  addWatchWidgetVerb(*group, "tree", "Print the complication's laid-out tree as JSON: frames, texts, colours",
                     tree->target)
      ->callback([tree, output] { runTree(*tree, output); });

  auto draw = std::make_shared<DrawArguments>();
  CLI::App* drawCommand = addWatchWidgetVerb(
      *group, "draw", "Draw several complications from one run of the extension, as after a reload",
      draw->target, Complications::several);
  drawCommand
      ->add_option("--out-dir", draw->outDir, "The folder for the pictures (PelloryWatchWidget-FAMILY.png)")
      ->type_name("DIR")
      ->required()
      ->check(writableFolder());
  drawCommand->callback([draw, output] { runDraw(*draw, output); });
}

}  // namespace pellory::cli
