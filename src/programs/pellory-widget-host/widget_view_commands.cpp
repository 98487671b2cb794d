#include "programs/pellory-widget-host/widget_view_commands.h"

#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <array>
#include <charconv>
#include <filesystem>
#include <memory>

#include "cli/cli_options.h"
#include "cli/extension_program.h"
#include "cli/layout_image_file.h"
#include "phonewidget/extension_process.h"
#include "platform/drawing/pango_text_measurer.h"
#include "platform/ui/inspect.h"
#include "platform/widgetkit/widget_center.h"
#include "programs/pellory-widget-extension/widget_commands.h"
#include "programs/pellory-widget-host/phone_widget_rendering.h"

namespace pellory::cli {
namespace {

using Writer = rapidjson::Writer<rapidjson::StringBuffer>;

// The look's command line leaves the scale out, which only the drawing needs: the host draws.
std::vector<std::string> scaleWords(const WidgetLookOptions& look) {
  if (!look.scale) return {};
  std::array<char, 32> scale{};
  return {"--scale=" + std::string(scale.data(), std::to_chars(scale.begin(), scale.end(), *look.scale).ptr)};
}

struct ViewArguments {
  std::string verb;
  WidgetTargetOptions target;
  WidgetLookOptions look;
  ExtensionRunOptions run;
  std::string out;        // render
  std::string at;         // tap
  std::string drawAfter;  // tap: the folder for the widget's picture after the intent

  std::vector<std::string> commandLine() const {
    std::vector<std::string> words{verb};
    if (!out.empty()) words.push_back("--out=" + out);
    if (!at.empty()) words.push_back("--at=" + at);
    if (!drawAfter.empty()) words.push_back("--draw-after=" + drawAfter);
    return joined(joined(joined(joined(std::move(words), scaleWords(look)), commandLineOf(target)),
                         commandLineOf(look)),
                  commandLineOf(run));
  }
};

struct DrawArguments {
  std::vector<std::string> widgets;  // KIND:FAMILY
  WidgetLookOptions look;
  ExtensionRunOptions run;
  std::string outDir;

  std::vector<std::string> commandLine() const {
    std::vector<std::string> words{"draw", "--out-dir=" + outDir};
    for (const std::string& widget : widgets) words.push_back("--widget=" + widget);
    return joined(joined(joined(std::move(words), scaleWords(look)), commandLineOf(look)),
                  commandLineOf(run));
  }
};

void addViewOptions(CLI::App& command, ViewArguments& arguments) {
  addWidgetTargetOptions(command, arguments.target);
  addWidgetLookOptions(command, arguments.look);
  addExtensionRunOptions(command, arguments.run);
}

// The host's side of a view verb: the extension's program draws the entry's view, the host lays it out.
LaidOutWidget layOut(const ViewArguments& arguments, const CommandOutput& output) {
  drawing::PangoTextMeasurer measurer;
  return layOutPhoneWidget(extensionProgram(arguments.run, output),
                           arguments.run.dataDir.device(base::DeviceKind::Phone),
                           arguments.run.calendar.calendar(), arguments.run.calendar.preferredLanguages(),
                           arguments.target, arguments.look, measurer);
}

// "X,Y" in points.
ui::Point parsePoint(const std::string& text) {
  ui::Point point;
  const auto comma = text.find(',');
  const char* end = text.data() + text.size();
  bool ok = comma != std::string::npos;
  if (ok) {
    const auto x = std::from_chars(text.data(), text.data() + comma, point.x);
    const auto y = std::from_chars(text.data() + comma + 1, end, point.y);
    ok = x.ec == std::errc() && x.ptr == text.data() + comma && y.ec == std::errc() && y.ptr == end;
  }
  if (!ok) throw CommandError("--at: \"" + text + "\" is not a point X,Y in points (such as 85,120)");
  return point;
}

void runRender(const ViewArguments& arguments, const CommandOutput& output) {
  checkImageFile(arguments.out);
  const LaidOutWidget widget = layOut(arguments, output);
  arguments.run.json.print(output, renderedImageJson(arguments.out, writeWidgetImage(widget, arguments.out)));
}

void runTree(const ViewArguments& arguments, const CommandOutput& output) {
  arguments.run.json.print(output, ui::dumpJSON(layOut(arguments, output).record));
}

// Draws each widget into the folder as KIND-FAMILY.png and writes its line; the last line's newline is
// the stream's.
void writeDrawnWidgets(const std::vector<LaidOutWidget>& widgets, const std::string& folder,
                       std::ostream& out) {
  for (std::size_t i = 0; i < widgets.size(); ++i) {
    const LaidOutWidget& widget = widgets[i];
    const std::string file =
        (std::filesystem::path(folder) / (widget.kind + "-" + widget.family + ".png")).string();
    out << (i == 0 ? "" : "\n")
        << drawnWidgetJson(widget.kind, widget.family, file, writeWidgetImage(widget, file), widget.record);
  }
}

void runDraw(const DrawArguments& arguments, const CommandOutput& output) {
  std::vector<WidgetTargetOptions> targets;
  for (const std::string& word : arguments.widgets) targets.push_back(widgetOfWord(word));
  drawing::PangoTextMeasurer measurer;
  const std::vector<LaidOutWidget> widgets = layOutPhoneWidgets(
      extensionProgram(arguments.run, output), arguments.run.dataDir.device(base::DeviceKind::Phone),
      arguments.run.calendar.calendar(), arguments.run.calendar.preferredLanguages(), targets, arguments.look,
      measurer);
  arguments.run.json.stream(output,
                            [&](std::ostream& out) { writeDrawnWidgets(widgets, arguments.outDir, out); });
}

void runTap(const ViewArguments& arguments, const CommandOutput& output) {
  const ui::Point point = parsePoint(arguments.at);
  const std::optional<std::string> ran = tapPhoneWidget(layOut(arguments, output), point);
  if (!ran) {
    throw CommandError("nothing is tappable at " + arguments.at + " on " + arguments.target.kind + " " +
                       arguments.target.family);
  }
  const base::Result<std::uint64_t> generation =
      widgetkit::WidgetCenter(arguments.run.dataDir.device(base::DeviceKind::Phone).widgetCenterFolder())
          .reloadGeneration();
  rapidjson::StringBuffer buffer;
  Writer writer(buffer);
  writer.StartObject();
  writer.Key("at");
  writer.StartArray();
  writer.Double(point.x);
  writer.Double(point.y);
  writer.EndArray();
  writer.Key("ran");
  writer.String(ran->c_str());
  writer.Key("reloadGeneration");
  if (generation) {
    writer.Uint64(*generation);
  } else {
    writer.Null();
  }
  writer.EndObject();
  if (arguments.drawAfter.empty()) return arguments.run.json.print(output, buffer.GetString());
  // The intent reloaded every timeline: the host draws the tapped widget again at once, from a new view.
  const LaidOutWidget after = layOut(arguments, output);
  arguments.run.json.stream(output, [&](std::ostream& out) {
    out << buffer.GetString() << '\n';
    writeDrawnWidgets({after}, arguments.drawAfter, out);
  });
}

}  // namespace

CLI::App& registerWidgetCommands(CLI::App& app, const CommandOutput& output) {
  CLI::App* group =
      app.add_subcommand("widget", "Run the phone widget extension as the phone's platform would");
  group->require_subcommand(1);
  registerWidgetExtensionVerbs(*group, output, [output](const std::vector<std::string>& commandLine) {
    runExtension(kPhoneWidgetExtensionProgram, commandLine, output);
  });
  return *group;
}

void registerWidgetViewCommands(CLI::App& widgetGroup, const CommandOutput& output,
                                const ExtensionForwarder& forward) {
  auto render = std::make_shared<ViewArguments>();
  render->verb = "render";
  CLI::App* renderCommand =
      widgetGroup.add_subcommand("render", "Draw the widget's timeline entry to PNG or SVG");
  addViewOptions(*renderCommand, *render);
  renderCommand->add_option("--out", render->out, "FILE.png or FILE.svg")->type_name("FILE")->required();
  renderCommand->callback(verbCallback(render, output, forward, &runRender));

  auto tree = std::make_shared<ViewArguments>();
  tree->verb = "tree";
  CLI::App* treeCommand = widgetGroup.add_subcommand(
      "tree", "Print the widget's laid-out tree as JSON: frames, texts, colours, intents");
  addViewOptions(*treeCommand, *tree);
  treeCommand->callback(verbCallback(tree, output, forward, &runTree));

  auto draw = std::make_shared<DrawArguments>();
  CLI::App* drawCommand = widgetGroup.add_subcommand(
      "draw", "Draw several widgets from one request of the extension, as after a reload of every timeline");
  drawCommand->add_option("--widget", draw->widgets, "KIND:FAMILY; again for more")
      ->type_name("KIND:FAMILY")
      ->required();
  drawCommand->add_option("--out-dir", draw->outDir, "The folder for the pictures (KIND-FAMILY.png)")
      ->type_name("DIR")
      ->required()
      ->check(writableFolder());
  addWidgetLookOptions(*drawCommand, draw->look);
  addExtensionRunOptions(*drawCommand, draw->run);
  drawCommand->callback(verbCallback(draw, output, forward, &runDraw));

  auto tap = std::make_shared<ViewArguments>();
  tap->verb = "tap";
  CLI::App* tapCommand = widgetGroup.add_subcommand(
      "tap", "Tap the widget at a point and run the intent there (exit 1 if none)");
  addViewOptions(*tapCommand, *tap);
  tapCommand->add_option("--at", tap->at, "X,Y in points from the widget's top-leading corner")
      ->type_name("X,Y")
      ->required();
  tapCommand
      ->add_option(
          "--draw-after", tap->drawAfter,
          "Then draw the widget again into DIR/KIND-FAMILY.png and print its line as `widget draw` does")
      ->type_name("DIR")
      ->check(writableFolder());
  tapCommand->callback(verbCallback(tap, output, forward, &runTap));
}

}  // namespace pellory::cli
