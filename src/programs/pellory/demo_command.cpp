#include "programs/pellory/demo_command.h"

#include <chrono>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <vector>

#include "cli/cli_options.h"
#include "daymodel/build_settings.h"
#include "daymodel/day_list.h"
#include "daymodel/snapshot_json.h"
#include "phoneapp/sample_records.h"
#include "platform/calendar/fixed_wall_clock.h"
#include "platform/calendar/instant_text.h"
#include "platform/storage/key_value_suite.h"
#include "platform/storage/private_files.h"
#include "programs/pellory/day_view.h"
#include "programs/pellory/demo_contact_sheet.h"
#include "programs/pellory/demo_folder.h"
#include "programs/pellory/demo_phone_steps.h"
#include "programs/pellory/demo_watch_complications.h"
#include "programs/pellory/demo_watch_dictation.h"
#include "programs/pellory/demo_watch_in_arabic.h"
#include "programs/pellory/demo_widget_gallery.h"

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
  std::vector<std::string> languages;
  // What the steps did, for the contact sheet.
  ContactSheet sheet;
  std::vector<WidgetPicture> widgetsBeforeTap;
  WidgetTap tap;
  std::vector<ComplicationPicture> complicationsBefore;
  std::vector<WidgetPicture> widgetsAfterWatch;

  std::filesystem::path folder() const { return phone.root().parent_path(); }
};

struct DemoStep {
  std::string title;  // shown before the step runs
  std::function<void(DemoRun&)> run;
};

void throwIfFailed(const base::Status& status) {
  if (!status) throw CommandError(status.error().message);
}

std::unique_ptr<storage::KeyValueSuite> openSuite(const storage::Device& device) {
  base::Result<std::unique_ptr<storage::KeyValueSuite>> suite =
      storage::openAppGroupSuite(device, daymodel::build::kAppGroupID);
  if (!suite) throw CommandError(suite.error().message);
  return std::move(suite).value();
}

// The snapshot the device's app group holds now, as text ("" when there is none).
std::string storedSnapshotJson(const storage::Device& device) {
  return storage::readData(*openSuite(device), daymodel::kWidgetSharableDataKey).value_or("");
}

// The title of the goal or task with the id, quoted; the id itself when the snapshot has no such item.
std::string quotedTitle(const std::string& snapshotJson, const std::string& id) {
  const daymodel::WidgetSharable snapshot = daymodel::decodeWidgetSharableOrEmpty(snapshotJson);
  for (const daymodel::WidgetSharable::Goal& goal : snapshot.goals) {
    if (goal.objectIDString == id) return "\u201C" + goal.title + "\u201D";
  }
  for (const daymodel::WidgetSharable::Task& task : snapshot.tasks) {
    if (task.objectIDString == id) return "\u201C" + task.title + "\u201D";
  }
  return id;
}

// A row of the watch's page `offset` days from now: its number (from 1) and title.
struct PageRow {
  int number = 0;
  std::string title;
};

// The first item on the page `offset` days from now that `wanted` picks; CommandError when there is
// none.
PageRow rowOnPage(
    const DemoRun& run, int offset,
    const std::function<bool(const daymodel::WidgetSharable::CombinedGoal&, calendar::Instant)>& wanted) {
  const daymodel::WidgetSharable snapshot = daymodel::decodeWidgetSharableOrEmpty(run.snapshotJson);
  const calendar::Instant day = run.calendar.addingDays(run.calendar.now(), offset);
  const daymodel::DayItems items =
      daymodel::arrangedForDisplay(daymodel::dayItems(day, snapshot.tasks, snapshot.goals, run.calendar), day,
                                   snapshot.settings, run.calendar);
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (wanted(items[i], day)) return {static_cast<int>(i) + 1, "\u201C" + items[i].title() + "\u201D"};
  }
  throw CommandError("the sample has no goal to tap on the watch");
}

// The transport of the first delivery that `pellory watch run` reported ("interactiveMessage").
std::string firstDelivery(const std::string& watchLines) {
  const std::string marker = "\"event\": \"delivery\", \"transport\": \"";
  const std::size_t at = watchLines.find(marker);
  if (at == std::string::npos) return "no transport";
  const std::size_t start = at + marker.size();
  return watchLines.substr(start, watchLines.find('"', start) - start);
}

// One row per widget and family: the pictures of `before` and `after` side by side, light then dark.
std::vector<SheetRow> beforeAndAfterRows(const std::vector<WidgetPicture>& before,
                                         const std::vector<WidgetPicture>& after, const std::string& what) {
  std::vector<SheetRow> rows;
  for (const WidgetPicture& first : before) {
    if (first.appearance != "light") continue;
    SheetRow row{first.kind + " in the " + first.family + " family: " + what + ", in light and dark.", {}};
    for (const std::string appearance : {"light", "dark"}) {
      SheetPictureGroup pair;
      for (const std::vector<WidgetPicture>* stage : {&before, &after}) {
        for (const WidgetPicture& picture : *stage) {
          if (picture.kind == first.kind && picture.family == first.family &&
              picture.appearance == appearance)
            pair.push_back(picture.picture);
        }
      }
      row.groups.push_back(std::move(pair));
    }
    rows.push_back(std::move(row));
  }
  return rows;
}

SheetPicture sheetPicture(const ComplicationPicture& complication, const std::string& caption) {
  return {complication.file, complication.caption + " \u00B7 " + caption, complication.widthInPoints, ""};
}

void watchAppTicks(DemoRun& run) {
  const std::filesystem::path folder = run.folder();
  const std::filesystem::path pages = folder / "watch-app";
  std::filesystem::create_directories(pages);
  // The watch app takes over the phone's latest snapshot when it starts; its rows are that snapshot's.
  run.snapshotJson = storedSnapshotJson(run.phone);
  const PageRow openGoalToday = rowOnPage(run, 0, [&](const auto& item, calendar::Instant day) {
    return item.isGoal() && !daymodel::isDoneOn(item, day, run.calendar);
  });
  const PageRow goalTomorrow =
      rowOnPage(run, 1, [](const auto& item, calendar::Instant) { return item.isGoal(); });
  std::ostringstream script;
  const std::string next = nextPageSwipe(run.calendarOptions),
                    previous = previousPageSwipe(run.calendarOptions);
  const auto renderAll = [&](const std::string& stage) {
    script << previous << "\n";
    for (const char* page : {"yesterday", "today", "tomorrow"}) {
      const std::string file = "watch-app/" + std::string(page) + "-" + stage + ".png";
      script << "render " << (folder / file).string() << "\n"
             << (std::string(page) == "tomorrow" ? "" : next + "\n");
    }
    script << previous << "\n";
  };
  const std::vector<WidgetPicture> widgetsBefore =
      run.phoneWidgets->drawAll("before-watch", "before the watch's tick");
  renderAll("before");
  script << "tap-row " << openGoalToday.number << "\nwait 0.5\nwait 5.5\n";
  renderAll("after");
  script << next << "\ntap-row " << goalTomorrow.number << "\nwait 1\nquit\n";
  const std::filesystem::path scriptFile = pages / "script.txt";
  std::ofstream(scriptFile) << script.str();
  const std::string lines = watchAppOnServingPhone(folder, run.calendarOptions, scriptFile, run.output.err);

  SheetSection app{
      "The watch app (PelloryWatch, 45 mm)",
      {"The watch app started against the serving phone and took over the phone's snapshot. A tap on row " +
           std::to_string(openGoalToday.number) + " of today's page, " + openGoalToday.title +
           ", ticked it on the wrist at once; 0.5 s later the watch sent toggleGoalDay to the phone (" +
           firstDelivery(lines) +
           "). The phone applied it to its records and pushed its snapshot back; the watch took it over "
           "5 s after the tap, cached it and reloaded its complications.",
       "Then a tap on row " + std::to_string(goalTomorrow.number) + " of tomorrow's page, " +
           goalTomorrow.title +
           ", was refused with the failure haptic and a shake: tomorrow's page ticks no goal. Nothing "
           "was sent."},
      {}};
  for (const char* page : {"yesterday", "today", "tomorrow"}) {
    const std::string name(page);
    SheetRow row{"The " + name +
                     " page before the tap on today's page (left) and after the phone's "
                     "snapshot was taken over (right).",
                 {}};
    SheetPictureGroup pair;
    for (const char* stage : {"before", "after"}) {
      pair.push_back({"watch-app/" + name + "-" + stage + ".png",
                      name + "'s page \u00B7 " + stage + " the tick", 198, ""});
    }
    row.groups.push_back(std::move(pair));
    app.rows.push_back(std::move(row));
  }
  run.sheet.sections.push_back(std::move(app));

  run.widgetsAfterWatch = run.phoneWidgets->drawAll("after-watch", "after the watch's tick");
  const std::vector<WidgetPicture>& widgetsAfter = run.widgetsAfterWatch;
  run.output.err << "      " << widgetsBefore.size() + widgetsAfter.size()
                 << " phone pictures before and after the watch's tick\n";
  const storage::Device watch = storage::Device::inDataDir(base::DeviceKind::Watch, folder);
  std::vector<ComplicationPicture> complicationsAfter = drawWatchComplications(
      watch, run.calendar, run.languages, storedSnapshotJson(watch), folder / "after-watch");
  for (ComplicationPicture& picture : complicationsAfter) picture.file = "after-watch/" + picture.file;
  SheetSection complications{
      "The watch's complications (PelloryWatchWidgetExtension, 45 mm)",
      {"Each complication is drawn by the complication extension from the watch's own cache, over the "
       "black watch face: on the left from the phone's snapshot that the watch took over when it started, "
       "on the right from the snapshot it took over after its tick."},
      {}};
  for (std::size_t i = 0; i < complicationsAfter.size() && i < run.complicationsBefore.size(); ++i) {
    complications.rows.push_back(
        {run.complicationsBefore[i].caption + ": before the watch's tick and after it.",
         {{sheetPicture(run.complicationsBefore[i], "before the tick"),
           sheetPicture(complicationsAfter[i], "after the tick")}}});
  }
  run.sheet.sections.push_back(std::move(complications));
  run.sheet.sections.push_back(
      {"The phone's widgets after the watch's tick",
       {"The phone application applied the watch's toggleGoalDay and published its snapshot again; "
        "the phone's widget extension then drew every widget once more. Left: before the watch's tick; "
        "right: after it."},
       beforeAndAfterRows(widgetsBefore, widgetsAfter, "before and after the watch's tick")});
}

void watchDictates(DemoRun& run) {
  std::vector<SheetPictureGroup> screens;
  for (const DictationPicture& picture :
       watchDictatesARequest(run.folder(), run.calendarOptions, run.output.err)) {
    screens.push_back({{picture.file, picture.caption, 198, ""}});
  }
  const std::vector<WidgetPicture> widgetsAfter =
      run.phoneWidgets->drawAll("after-dictation", "after the dictated items");
  run.output.err << "      " << widgetsAfter.size()
                 << " phone pictures after the dictated items were added\n";
  run.sheet.sections.push_back(
      {"The watch's AI creation screen (PelloryWatch)",
       {std::string("The wearer opened the creation screen with the add button and said \u201C") +
        kDictatedRequest +
        "\u201D: the watch streamed its microphone to the phone, whose transcripts filled the request. The "
        "microphone was stopped and Generate sent aiGenerate; the phone's AI service answered with "
        "proposals, the second was deleted and the rest were sent with aiAddAll. The phone created them and "
        "pushed its snapshot, which the watch's pages then showed."},
       {{"The creation screen at each stage, in order, then the watch's pages with the new items.",
         std::move(screens)}}});
  run.sheet.sections.push_back(
      {"The phone's widgets after the dictated items were added",
       {"The phone application published its snapshot with the new items and the widget extension drew every "
        "widget again. Left: after the watch's tick; right: after the dictated items."},
       beforeAndAfterRows(run.widgetsAfterWatch, widgetsAfter, "before and after the dictated items")});
}

// The locales of the languages row: the locale, its languages, and its name in its own language.
struct SheetLocale {
  const char* locale;
  const char* languages;
  const char* name;
};
constexpr SheetLocale kSheetLocales[] = {
    {"en_US", "en", "English"},
    {"de_DE", "de", "Deutsch"},
    {"ar_EG", "ar", "\u0627\u0644\u0639\u0631\u0628\u064A\u0629"},
    {"th_TH", "th", "\u0E44\u0E17\u0E22"},
    {"ja_JP", "ja", "\u65E5\u672C\u8A9E"},
    {"he_IL", "he", "\u05E2\u05D1\u05E8\u05D9\u05EA"},
    {"hi_IN", "hi", "\u0939\u093F\u0928\u094D\u0926\u0940"},
    {"ko_KR", "ko", "\uD55C\uAD6D\uC5B4"},
};

// Today's key as a phone in the locale writes it, in the run's time zone and at its clock.
std::string todaysKeyIn(const DemoRun& run, const char* locale) {
  const calendar::DeviceCalendar phone(
      {.timeZone = run.calendar.settings().timeZone, .locale = locale, .calendar = ""},
      std::make_shared<calendar::FixedWallClock>(run.calendar.now()));
  return phone.dayKey(phone.now());
}

void drawInEveryLocale(DemoRun& run) {
  const std::string kind = "PelloryWidget-multiline", family = "systemMedium";
  SheetRow row{kind + " in the " + family + " family, drawn by one run of the extension per locale.", {}};
  for (const SheetLocale& locale : kSheetLocales) {
    CalendarOptions options = run.calendarOptions;
    options.locale = locale.locale;
    options.languages = locale.languages;
    const std::string file = "widgets/locale-" + std::string(locale.locale) + ".png";
    renderPhoneWidgetInProcess(run.folder(), options, kind, family, "light", run.folder() / file,
                               run.output.err);
    row.groups.push_back(
        {{file, std::string(locale.name) + " \u00B7 " + locale.locale, 364, locale.languages}});
  }
  run.sheet.sections.push_back(
      {"Languages",
       {"The same widget with the phone in eight locales, each with its own language first: the header's "
        "date is written by the locale's calendar and script, and the texts come from the extension's "
        "string table in the first language it has (English, German and Arabic; the others fall back to "
        "English). Arabic and Hebrew are laid out right to left. The phone's snapshot was written with day "
        "keys such as " +
        run.calendar.dayKey(run.calendar.now()) +
        ", today's, while Arabic writes today's key in Arabic-Indic digits (" + todaysKeyIn(run, "ar_EG") +
        ") and Thai in the Buddhist era (" + todaysKeyIn(run, "th_TH") +
        "): a day is found under each key that may name it, so every locale counts the same tasks and done "
        "days."},
       {std::move(row)}});
}

void watchInArabic(DemoRun& run) {
  std::vector<SheetPictureGroup> screens;
  for (SheetPicture& picture : drawWatchInArabic(run.folder(), run.calendarOptions, run.output.err)) {
    screens.push_back({std::move(picture)});
  }
  run.sheet.sections.push_back(
      {"The watch app in Arabic (ar_EG, right to left)",
       {"The watch app with Arabic first lays its screens out right to left, as the phone's widgets and the "
        "complications do: rows start at the right with their circle, titles and headers are aligned to the "
        "right, the add button sits in the bottom-left corner. The pages keep their order and run from the "
        "right, their dots too, so tomorrow is a swipe to the right away. On the creation screen the name "
        "stays whole beside the two Arabic words for \u201CAI\u201D, which share two lines."},
       {{"Yesterday's, today's and tomorrow's pages, then the creation screen with a typed request and the "
         "proposals.",
         std::move(screens)}}});
}

// The demo, step by step. Each step is one thing the devices do, in the order they would do it.
std::vector<DemoStep> demoSteps(const DemoRun& run) {
  return {
      {"preparing the phone in " + run.phone.root().string(),
       [](DemoRun& run) { throwIfFailed(storage::makePrivateFolders(run.phone.root())); }},
      {"filling in the sample snapshot around " + calendar::formatInstantToTheSecond(run.calendar.now()) +
           " (today is " + run.calendar.dayKey(run.calendar.now()) + ")",
       [](DemoRun& run) {
         base::Result<daymodel::WidgetSharable> sample =
             daymodel::decodeWidgetSharable(phoneapp::sampleSnapshotJson(run.calendar));
         if (!sample) throw CommandError("the sample snapshot does not read: " + sample.error().message);
         // Stored as the phone application writes it: encoded from the record, not the file's text.
         run.snapshotJson = daymodel::encodeWidgetSharable(*sample);
       }},
      {std::string("the phone application takes it into its records and publishes them under \"") +
           daymodel::kWidgetSharableDataKey + "\" in app group " + daymodel::build::kAppGroupID,
       [](DemoRun& run) {
         base::Result<std::string> published = phoneapp::recordsFromSample(
             run.phone, run.calendar, daymodel::decodeWidgetSharableOrEmpty(run.snapshotJson));
         if (!published) throw CommandError(published.error().message);
         run.snapshotJson = std::move(*published);
       }},
      {"a widget reads it back and lists today",
       [](DemoRun& run) {
         const daymodel::WidgetSharable snapshot =
             daymodel::decodeWidgetSharableOrEmpty(storedSnapshotJson(run.phone));
         run.output.out << dayViewJson(snapshot, run.calendar) << "\n";
       }},
      {"the phone's widget extension draws every widget in every family, light and dark",
       [](DemoRun& run) {
         run.widgetsBeforeTap = run.phoneWidgets->drawAll("before", "before the tap");
         run.output.err << "      " << run.widgetsBeforeTap.size() << " pictures\n";
       }},
      {"a tap on the first open goal of the medium widget, as pellory widget tap does it",
       [](DemoRun& run) {
         run.tap = run.phoneWidgets->tapFirstOpenGoal();
         run.output.err << "      ran " << run.tap.ran << " at " << pointText(run.tap.at) << "\n";
       }},
      {"the reloaded widgets are drawn again",
       [](DemoRun& run) {
         const std::vector<WidgetPicture> after = run.phoneWidgets->drawAll("after", "after the tap");
         run.output.err << "      " << after.size() << " pictures\n";
         run.sheet.sections.push_back(
             {"The phone's widgets (PelloryWidgetExtension)",
              {"The phone application published the sample snapshot, and the widget extension drew every "
               "widget in every family it offers, in light and dark appearance.",
               "Then a tap at " + pointText(run.tap.at) +
                   " pt on the medium PelloryWidget hit the goal \u201C" + run.tap.title + "\u201D and ran " +
                   run.tap.ran +
                   ": the extension flipped today's entry of the goal in the phone's snapshot, marked the "
                   "snapshot needUpdateCoredata and reloaded every timeline, so every widget was drawn "
                   "again. In each row the picture before the tap is left of the one after it."},
              beforeAndAfterRows(run.widgetsBeforeTap, after, "before and after the tap")});
       }},
      {"the phone application becomes active and takes the tap into its records",
       [](DemoRun& run) { phoneTakesOverTaps(run.phone, run.calendar, run.output.err); }},
      {"the watch talks to the serving phone: a snapshot request, a goal toggle, an AI request",
       [](DemoRun& run) {
         const LinkToggle toggle =
             watchTalksToServingPhone(run.folder(), run.calendarOptions, run.output.err);
         const std::string goal = quotedTitle(storedSnapshotJson(run.phone), toggle.goalID);
         run.sheet.sections.push_back(
             {"The link between the watch and the phone",
              {"The phone application took the widget's tap into its records when it became active, "
               "then served the watch over the link (pellory phone serve). No pictures: these are "
               "messages."},
              {{"The watch asked the phone for its snapshot (requestSharable, a message with a reply); "
                "the phone answered with the snapshot that holds the widget's tap.",
                {}},
               {"The watch sent toggleGoalDay for " + goal + " on " + toggle.dayKey +
                    " to the phone; the phone applied it to its records and published its snapshot again.",
                {}},
               {"The watch asked the phone's AI service for \u201Cbuy milk tomorrow and meditate every "
                "day\u201D (aiGenerate); the phone answered with its proposals.",
                {}}}});
       }},
      {"the watch caches the phone's snapshot; each complication family is drawn from that cache",
       [](DemoRun& run) {
         run.complicationsBefore =
             drawWatchComplications(storage::Device::inDataDir(base::DeviceKind::Watch, run.folder()),
                                    run.calendar, run.languages, storedSnapshotJson(run.phone), run.folder());
         run.output.err << "      " << run.complicationsBefore.size() << " pictures\n";
       }},
      {"the watch app against the serving phone: a tick on today's page, sent 0.5 s later, and the refusal "
       "on tomorrow's; the three pages drawn before and after, then the phone's widgets and the "
       "complications",
       [](DemoRun& run) { watchAppTicks(run); }},
      {std::string("the wearer dictates a request on the watch: \"") + kDictatedRequest +
           "\"; the proposals are pruned and added, and arrive in the phone's records, its widgets and the "
           "watch's pages",
       [](DemoRun& run) { watchDictates(run); }},
      {"one widget drawn in eight locales, each by a run of its own",
       [](DemoRun& run) { drawInEveryLocale(run); }},
      {"the watch app with Arabic first, right to left: its pages and its creation screen",
       [](DemoRun& run) { watchInArabic(run); }},
      {"writing the contact sheet of every picture",
       [](DemoRun& run) {
         const std::filesystem::path sheet = run.folder() / "index.html";
         std::ofstream out(sheet);
         out << contactSheetHTML(run.sheet);
         if (!out.flush()) throw CommandError("cannot write " + sheet.string());
         run.output.err << "      " << sheet.string() << "\n";
       }},
  };
}

}  // namespace

void registerDemoCommand(CLI::App& app, const CommandOutput& output) {
  auto arguments = std::make_shared<DemoArguments>();
  CLI::App* demo =
      app.add_subcommand("demo", "Run the demo: store a sample snapshot on a phone and show today");
  demo->add_option(
          "--out", arguments->out,
          "Folder for the demo's devices and pictures (default ./pellory-demo); one that holds files the "
          "demo did not make is refused")
      ->type_name("DIR")
      ->check([](const std::string& dir) { return dir.empty() ? "DIR must not be empty" : ""; });
  addCalendarOptions(*demo, arguments->calendar);
  addLanguagesOption(*demo, arguments->calendar);
  demo->callback([arguments, output] {
    DataDirOption dataDir{arguments->out};
    DemoRun run{output,
                arguments->calendar.calendar(),
                dataDir.device(base::DeviceKind::Phone),
                {},
                std::make_shared<DemoWidgetGallery>(
                    dataDir.folder(), ExtensionRunOptions{dataDir, arguments->calendar, {}}, output),
                arguments->calendar,
                arguments->calendar.preferredLanguages(),
                {},
                {},
                {},
                {},
                {}};
    run.sheet.title = "Pellory demo: what each device drew, step by step";
    run.sheet.paragraphs = {
        "Made by pellory demo on the devices in " + dataDir.folder().string() + ", with the clock at " +
            calendar::formatInstantToTheSecond(run.calendar.now()) + " (today is " +
            run.calendar.dayKey(run.calendar.now()) + ").",
        "Each section is one device; each row says what happened and shows the pictures that device drew "
        "right after it. Where a step changed something, the picture from before the step stands left of "
        "the one from after it. Pictures are shown at their size in points."};
    // Nothing of anyone else's is replaced: a folder holding what the demo did not make is refused.
    claimDemoFolder(dataDir.folder());
    const std::vector<DemoStep> steps = demoSteps(run);
    for (std::size_t i = 0; i < steps.size(); ++i) {
      output.err << "[" << i + 1 << "/" << steps.size() << "] " << steps[i].title << "\n" << std::flush;
      steps[i].run(run);
    }
    markDemoFolderMade(dataDir.folder());
  });
}

}  // namespace pellory::cli
