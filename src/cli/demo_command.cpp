#include "cli/demo_command.h"

#include <chrono>
#include <functional>
#include <memory>
#include <vector>

#include "cli/cli_options.h"
#include "cli/day_view.h"
#include "cli/demo_phone_steps.h"
#include "cli/demo_watch_complications.h"
#include "cli/demo_widget_gallery.h"
#include "cli/instant_text.h"
#include "cli/sample_snapshot.h"
#include "daymodel/build_settings.h"
#include "daymodel/snapshot_json.h"
#include "platform/storage/key_value_suite.h"
#include "platform/storage/private_files.h"

namespace pellory::cli {
namespace {

struct DemoArguments {
  std::string out = "pellory-demo";
  CalendarOptions calendar;
};

// What the steps of one demo run share.
struct DemoRun {
  const CommandOutput& output;
  DeviceCalendar calendar;
  Device phone;
  std::string snapshotJson;
  std::shared_ptr<DemoWidgetGallery> phoneWidgets;
  CalendarOptions calendarOptions;  // handed on to the processes the demo starts
};

struct DemoStep {
  std::string title;  // shown before the step runs
  std::function<void(DemoRun&)> run;
};

void throwIfFailed(const Status& status) {
  if (!status) throw CommandError(status.error().message);
}

std::unique_ptr<KeyValueSuite> openPhoneSuite(const DemoRun& run) {
  Result<std::unique_ptr<KeyValueSuite>> suite = openAppGroupSuite(run.phone, build::kAppGroupID);
  if (!suite) throw CommandError(suite.error().message);
  return std::move(suite).value();
}

// The demo, step by step. Each step is one thing the devices do, in the order they would do it.
std::vector<DemoStep> demoSteps(const DemoRun& run) {
  return {
      {"preparing the phone in " + run.phone.root().string(),
       [](DemoRun& run) { throwIfFailed(makePrivateFolders(run.phone.root())); }},
      {"filling in the sample snapshot around " +
           formatInstant(std::chrono::floor<std::chrono::seconds>(run.calendar.now())) + " (today is " +
           run.calendar.dayKey(run.calendar.now()) + ")",
       [](DemoRun& run) {
         Result<WidgetSharable> sample = decodeWidgetSharable(sampleSnapshotJson(run.calendar));
         if (!sample) throw CommandError("the sample snapshot does not read: " + sample.error().message);
         // Stored as the phone application writes it: encoded from the record, not the file's text.
         run.snapshotJson = encodeWidgetSharable(*sample);
       }},
      {std::string("the phone application takes it into its records and publishes them under \"") +
           kWidgetSharableDataKey + "\" in app group " + build::kAppGroupID,
       [](DemoRun& run) {
         run.snapshotJson =
             phoneRecordsFromSample(run.phone, run.calendar, decodeWidgetSharableOrEmpty(run.snapshotJson));
       }},
      {"a widget reads it back and lists today",
       [](DemoRun& run) {
         const std::optional<std::string> stored = readData(*openPhoneSuite(run), kWidgetSharableDataKey);
         const WidgetSharable snapshot = decodeWidgetSharableOrEmpty(stored.value_or(""));
         run.output.out << dayViewJson(snapshot, run.calendar) << "\n";
       }},
      {"the phone's widget extension draws every widget in every family, light and dark",
       [](DemoRun& run) {
         run.output.err << "      " << run.phoneWidgets->drawAll("before") << " pictures\n";
       }},
      {"a tap on the first open goal of the medium widget, as pellory widget tap does it",
       [](DemoRun& run) {
         const std::string ran = run.phoneWidgets->tapFirstOpenGoal();
         run.output.err << "      ran " << ran << "\n";
       }},
      {"the reloaded widgets are drawn again",
       [](DemoRun& run) {
         run.output.err << "      " << run.phoneWidgets->drawAll("after") << " pictures\n";
       }},
      {"the phone application becomes active and takes the tap into its records",
       [](DemoRun& run) { phoneTakesOverTaps(run.phone, run.calendar, run.output.err); }},
      {"the watch talks to the serving phone: a snapshot request, a goal toggle, an AI request",
       [](DemoRun& run) {
         watchTalksToServingPhone(run.phone.root().parent_path(), run.calendarOptions, run.output.err);
       }},
      {"the watch app caches the sample; each complication family is drawn from that cache",
       [](DemoRun& run) {
         const std::filesystem::path folder = run.phone.root().parent_path();
         const std::vector<ComplicationPicture> pictures = drawWatchComplications(
             Device::inDataDir(DeviceKind::Watch, folder), run.calendar, run.snapshotJson, folder);
         for (const ComplicationPicture& picture : pictures) {
           run.phoneWidgets->addPicture(picture.file, picture.caption, picture.widthInPoints);
         }
         run.output.err << "      " << pictures.size() << " pictures\n";
       }},
      {"writing the contact sheet of every picture",
       [](DemoRun& run) {
         run.output.err << "      " << run.phoneWidgets->writeContactSheet().string() << "\n";
       }},
  };
}

}  // namespace

void registerDemoCommand(CLI::App& app, const CommandOutput& output) {
  auto arguments = std::make_shared<DemoArguments>();
  CLI::App* demo =
      app.add_subcommand("demo", "Run the demo: store a sample snapshot on a phone and show today");
  demo->add_option("--out", arguments->out, "Folder for the demo's devices (default ./pellory-demo)")
      ->type_name("DIR")
      ->check([](const std::string& dir) { return dir.empty() ? "DIR must not be empty" : ""; });
  addCalendarOptions(*demo, arguments->calendar);
  demo->callback([arguments, output] {
    DataDirOption dataDir{arguments->out};
    DemoRun run{output,
                arguments->calendar.calendar(),
                dataDir.device(DeviceKind::Phone),
                {},
                std::make_shared<DemoWidgetGallery>(
                    dataDir.folder(), ExtensionRunOptions{dataDir, arguments->calendar}, output),
                arguments->calendar};
    const std::vector<DemoStep> steps = demoSteps(run);
    for (std::size_t i = 0; i < steps.size(); ++i) {
      output.err << "[" << i + 1 << "/" << steps.size() << "] " << steps[i].title << "\n" << std::flush;
      steps[i].run(run);
    }
  });
}

}  // namespace pellory::cli
