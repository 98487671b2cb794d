#include "cli/demo_command.h"

#include <chrono>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <vector>

#include "cli/cli_options.h"
#include "cli/day_view.h"
#include "cli/demo_phone_steps.h"
#include "cli/demo_watch_complications.h"
#include "cli/demo_watch_dictation.h"
#include "cli/demo_widget_gallery.h"
#include "cli/instant_text.h"
#include "cli/sample_snapshot.h"
#include "daymodel/build_settings.h"
#include "daymodel/day_list.h"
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
  calendar::DeviceCalendar calendar;
  storage::Device phone;
  std::string snapshotJson;
  std::shared_ptr<DemoWidgetGallery> phoneWidgets;
  CalendarOptions calendarOptions;  // handed on to the processes the demo starts
};

struct DemoStep {
  std::string title;  // shown before the step runs
  std::function<void(DemoRun&)> run;
};

void throwIfFailed(const base::Status& status) {
  if (!status) throw CommandError(status.error().message);
}

std::unique_ptr<storage::KeyValueSuite> openPhoneSuite(const DemoRun& run) {
  base::Result<std::unique_ptr<storage::KeyValueSuite>> suite =
      storage::openAppGroupSuite(run.phone, daymodel::build::kAppGroupID);
  if (!suite) throw CommandError(suite.error().message);
  return std::move(suite).value();
}

// The row number (from 1) of the first item on the page `offset` days from now that `wanted` picks;
// CommandError when there is none.
int rowOnPage(
    const DemoRun& run, int offset,
    const std::function<bool(const daymodel::WidgetSharable::CombinedGoal&, calendar::Instant)>& wanted) {
  const daymodel::WidgetSharable snapshot = daymodel::decodeWidgetSharableOrEmpty(run.snapshotJson);
  const calendar::Instant day = run.calendar.addingDays(run.calendar.now(), offset);
  const daymodel::DayItems items =
      daymodel::arrangedForDisplay(daymodel::dayItems(day, snapshot.tasks, snapshot.goals, run.calendar), day,
                                   snapshot.settings, run.calendar);
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (wanted(items[i], day)) return static_cast<int>(i) + 1;
  }
  throw CommandError("the sample has no goal to tap on the watch");
}

void watchAppTicks(DemoRun& run) {
  const std::filesystem::path folder = run.phone.root().parent_path();
  const std::filesystem::path pages = folder / "watch-app";
  std::filesystem::create_directories(pages);
  const int openGoalToday = rowOnPage(run, 0, [&](const auto& item, calendar::Instant day) {
    return item.isGoal() && !daymodel::isDoneOn(item, day, run.calendar);
  });
  const int goalTomorrow =
      rowOnPage(run, 1, [](const auto& item, calendar::Instant) { return item.isGoal(); });
  std::vector<std::pair<std::string, std::string>> drawn;  // file, caption
  std::ostringstream script;
  const auto renderAll = [&](const std::string& stage) {
    script << "swipe right\n";
    for (const char* page : {"yesterday", "today", "tomorrow"}) {
      const std::string file = "watch-app/" + std::string(page) + "-" + stage + ".png";
      script << "render " << (folder / file).string() << "\n"
             << (std::string(page) == "tomorrow" ? "" : "swipe left\n");
      drawn.push_back({file, std::string("watch app, ") + page + ", " + stage + " the tick"});
    }
    script << "swipe right\n";
  };
  renderAll("before");
  script << "tap-row " << openGoalToday << "\nwait 0.5\nwait 5.5\n";
  renderAll("after");
  script << "swipe left\ntap-row " << goalTomorrow << "\nwait 1\nquit\n";
  const std::filesystem::path scriptFile = pages / "script.txt";
  std::ofstream(scriptFile) << script.str();
  watchAppOnServingPhone(folder, run.calendarOptions, scriptFile, run.output.err);
  for (const auto& [file, caption] : drawn) run.phoneWidgets->addPicture(file, caption, 198);
  run.output.err << "      " << run.phoneWidgets->drawAll("after-watch")
                 << " phone pictures after the watch's tick\n";
  const storage::Device watch = storage::Device::inDataDir(base::DeviceKind::Watch, folder);
  auto suite = storage::openAppGroupSuite(watch, daymodel::build::kAppGroupID);
  if (!suite) throw CommandError(suite.error().message);
  const std::optional<std::string> cached = storage::readData(**suite, daymodel::kWidgetSharableDataKey);
  const std::vector<ComplicationPicture> complications =
      drawWatchComplications(watch, run.calendar, cached.value_or(""), folder / "after-watch");
  for (const ComplicationPicture& picture : complications) {
    run.phoneWidgets->addPicture("after-watch/" + picture.file, picture.caption + ", after the watch's tick",
                                 picture.widthInPoints);
  }
}

// The demo, step by step. Each step is one thing the devices do, in the order they would do it.
std::vector<DemoStep> demoSteps(const DemoRun& run) {
  return {
      {"preparing the phone in " + run.phone.root().string(),
       [](DemoRun& run) { throwIfFailed(storage::makePrivateFolders(run.phone.root())); }},
      {"filling in the sample snapshot around " +
           formatInstant(std::chrono::floor<std::chrono::seconds>(run.calendar.now())) + " (today is " +
           run.calendar.dayKey(run.calendar.now()) + ")",
       [](DemoRun& run) {
         base::Result<daymodel::WidgetSharable> sample =
             daymodel::decodeWidgetSharable(sampleSnapshotJson(run.calendar));
         if (!sample) throw CommandError("the sample snapshot does not read: " + sample.error().message);
         // Stored as the phone application writes it: encoded from the record, not the file's text.
         run.snapshotJson = daymodel::encodeWidgetSharable(*sample);
       }},
      {std::string("the phone application takes it into its records and publishes them under \"") +
           daymodel::kWidgetSharableDataKey + "\" in app group " + daymodel::build::kAppGroupID,
       [](DemoRun& run) {
         run.snapshotJson = phoneRecordsFromSample(run.phone, run.calendar,
                                                   daymodel::decodeWidgetSharableOrEmpty(run.snapshotJson));
       }},
      {"a widget reads it back and lists today",
       [](DemoRun& run) {
         const std::optional<std::string> stored =
             storage::readData(*openPhoneSuite(run), daymodel::kWidgetSharableDataKey);
         const daymodel::WidgetSharable snapshot = daymodel::decodeWidgetSharableOrEmpty(stored.value_or(""));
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
         const std::vector<ComplicationPicture> pictures =
             drawWatchComplications(storage::Device::inDataDir(base::DeviceKind::Watch, folder), run.calendar,
                                    run.snapshotJson, folder);
         for (const ComplicationPicture& picture : pictures) {
           run.phoneWidgets->addPicture(picture.file, picture.caption, picture.widthInPoints);
         }
         run.output.err << "      " << pictures.size() << " pictures\n";
       }},
      {"the watch app against the serving phone: a tick on today's page, sent 0.5 s later, and the refusal "
       "on "
       "tomorrow's; the three pages drawn before and after, then the phone's widgets and the complications",
       [](DemoRun& run) { watchAppTicks(run); }},
      {std::string("the wearer dictates a request on the watch: \"") + kDictatedRequest +
           "\"; the proposals are pruned and added, and arrive in the phone's records, its widgets and the "
           "watch's pages",
       [](DemoRun& run) {
         const std::filesystem::path folder = run.phone.root().parent_path();
         for (const DictationPicture& picture :
              watchDictatesARequest(folder, run.calendarOptions, run.output.err)) {
           run.phoneWidgets->addPicture(picture.file, picture.caption, 198);
         }
         run.output.err << "      " << run.phoneWidgets->drawAll("after-dictation")
                        << " phone pictures after the dictated items were added\n";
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
                dataDir.device(base::DeviceKind::Phone),
                {},
                std::make_shared<DemoWidgetGallery>(
                    dataDir.folder(), ExtensionRunOptions{dataDir, arguments->calendar, {}}, output),
                arguments->calendar};
    const std::vector<DemoStep> steps = demoSteps(run);
    for (std::size_t i = 0; i < steps.size(); ++i) {
      output.err << "[" << i + 1 << "/" << steps.size() << "] " << steps[i].title << "\n" << std::flush;
      steps[i].run(run);
    }
  });
}

}  // namespace pellory::cli
