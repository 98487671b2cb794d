#include "programs/pellory-phone/phone_commands.h"

#include <csignal>
#include <future>
#include <iostream>
#include <memory>
#include <mutex>
#include <optional>
#include <sstream>

#include "cli/cli_options.h"
#include "cli/extension_verb.h"
#include "cli/json_output.h"
#include "cli/program_groups.h"
#include "cli/single_instance_lock.h"
#include "daymodel/snapshot_json.h"
#include "phoneapp/ai_service.h"
#include "phoneapp/gregorian_day.h"
#include "phoneapp/phone_application.h"
#include "phoneapp/phone_device.h"
#include "phoneapp/request_rules.h"
#include "phoneapp/snapshot_import.h"
#include "platform/link/socket_transport.h"
#include "platform/storage/private_files.h"

namespace pellory::cli {
namespace {

using namespace phoneapp;

struct PhoneOptions {
  DataDirOption dataDir;
  CalendarOptions calendar;
  JsonOutput json;  // for the commands that print JSON
};

void addPhoneOptions(CLI::App& command, PhoneOptions& options) {
  addDataDirOption(command, options.dataDir);
  addCalendarOptions(command, options.calendar);
}

std::unique_ptr<PhoneDevice> openPhoneDevice(const PhoneOptions& options,
                                             RecordsOpening opening = RecordsOpening::KeepRecords) {
  // The advice in its lines runs on this phone: with the --data-dir that chose it.
  auto phone = PhoneDevice::open(options.dataDir.device(base::DeviceKind::Phone), options.calendar.calendar(),
                                 opening, [dataDir = options.dataDir](const std::vector<std::string>& words) {
                                   return advisedCommand(joined({"phone"}, words), dataDir);
                                 });
  if (!phone) throw CommandError(phone.error().message);
  return std::move(*phone);
}

// The phone application, started, with a marked snapshot taken over as on becoming active.
std::unique_ptr<PhoneDevice> startPhoneApplication(const PhoneOptions& options, const CommandOutput& output) {
  auto phone = openPhoneDevice(options);
  auto published = phone->data().commit();
  if (!published) throw CommandError(published.error().message);
  for (const std::string& taken : published->takenOver) output.err << "took over " << taken << std::endl;
  return phone;
}

// A hundred years either way is more than anyone plans; beyond it the calendar's arithmetic would
// leave the years it can write.
constexpr int kFarthestDays = 36'525;

CommandError tooFarFromToday(const std::string& text) {
  return CommandError("day \"" + text + "\" is more than " + std::to_string(kFarthestDays) +
                      " days from today");
}

// "today", "tomorrow", "yesterday", "+N", "-N" (days from today) or a date "YYYY-MM-DD".
calendar::Instant dayNamed(const std::string& text, const calendar::DeviceCalendar& calendar) {
  calendar::Instant today = calendar.removeTimeStampSafe(calendar.now());
  if (text == "today") return today;
  if (text == "tomorrow") return calendar.addingDays(today, 1);
  if (text == "yesterday") return calendar.addingDays(today, -1);
  int offset = 0;
  std::size_t used = 0;
  if ((text.starts_with('+') || text.starts_with('-')) && text.size() > 1) {
    try {
      offset = std::stoi(text, &used);
    } catch (const std::exception&) {
      used = 0;
    }
    if (used == text.size() && (offset > kFarthestDays || offset < -kFarthestDays))
      throw tooFarFromToday(text);
    if (used == text.size()) return calendar.addingDays(today, offset);
  }
  int year = 0, month = 0, day = 0;
  char dash1 = 0, dash2 = 0;
  std::istringstream in(text);
  if (text.size() == 10 && in >> year >> dash1 >> month >> dash2 >> day && dash1 == '-' && dash2 == '-') {
    std::chrono::year_month_day date{std::chrono::year(year), std::chrono::month(unsigned(month)),
                                     std::chrono::day(unsigned(day))};
    if (date.ok()) {
      const auto distance = std::chrono::sys_days(date) - std::chrono::sys_days(gregorianToday(calendar));
      if (distance.count() > kFarthestDays || distance.count() < -kFarthestDays) throw tooFarFromToday(text);
      return startOfGregorianDay(calendar, date);
    }
  }
  throw CommandError("--day: unknown day \"" + text +
                     "\" (today, tomorrow, yesterday, +N, -N or YYYY-MM-DD)");
}

std::set<std::int64_t> weekdaysNamed(const std::string& text) {
  std::set<std::int64_t> days;
  std::istringstream in(text);
  for (std::string part; std::getline(in, part, ',');) {
    if (part.size() != 1 || part[0] < '1' || part[0] > '7') {
      throw CommandError("unknown weekday \"" + part +
                         "\" in --days (1 = Sunday … 7 = Saturday, e.g. 2,4,6)");
    }
    days.insert(part[0] - '0');
  }
  return days;
}

void printObjectID(const PhoneOptions& options, const CommandOutput& output, const std::string& id) {
  options.json.print(output, "{\"objectID\": \"" + id + "\"}");
}

struct AddArguments {
  PhoneOptions phone;
  std::string title;
  std::string color;
  std::string day = "today";
  std::string days;
};

// --color: one of the palette's names; the widgets know no colour by any other name.
void addColorOption(CLI::App& command, std::string& color) {
  std::vector<std::string> names;
  for (int number = 1; number <= 12; ++number) names.push_back("Color-" + std::to_string(number));
  command.add_option("--color", color, "A palette colour, Color-1 … Color-12 (default: from the title)")
      ->type_name("Color-N")
      ->check(CLI::IsMember(names));
}

void commitOrThrow(PhoneDevice& phone, const std::function<base::Status(PhoneRecords&)>& change) {
  auto published = phone.data().commit(change);
  if (!published) throw CommandError(published.error().message);
}

void runAddTask(const AddArguments& arguments, const CommandOutput& output) {
  auto phone = startPhoneApplication(arguments.phone, output);
  calendar::Instant day = dayNamed(arguments.day, phone->records().calendar());
  std::string color = arguments.color.empty() ? paletteColorForTitle(arguments.title) : arguments.color;
  std::string id;
  commitOrThrow(*phone, [&](PhoneRecords& records) -> base::Status {
    auto added = records.addTask({arguments.title, color, day});
    if (!added) return added.error();
    id = *added;
    return {};
  });
  printObjectID(arguments.phone, output, id);
}

void runAddGoal(const AddArguments& arguments, const CommandOutput& output) {
  std::optional<std::set<std::int64_t>> days;
  if (!arguments.days.empty()) days = weekdaysNamed(arguments.days);
  auto phone = startPhoneApplication(arguments.phone, output);
  std::string color = arguments.color.empty() ? paletteColorForTitle(arguments.title) : arguments.color;
  std::string id;
  commitOrThrow(*phone, [&](PhoneRecords& records) -> base::Status {
    auto added = records.addGoal({arguments.title, color, days});
    if (!added) return added.error();
    id = *added;
    return {};
  });
  printObjectID(arguments.phone, output, id);
}

struct TickArguments {
  PhoneOptions phone;
  std::string id;
  std::string day = "today";
  const CLI::Option* dayOption = nullptr;  // given: only a goal's day is flipped
};

void runTick(const TickArguments& arguments, const CommandOutput& output) {
  auto phone = startPhoneApplication(arguments.phone, output);
  const calendar::DeviceCalendar& calendar = phone->records().calendar();
  std::string dayKey = calendar.dayKey(dayNamed(arguments.day, calendar));
  commitOrThrow(*phone, [&](PhoneRecords& records) -> base::Status {
    // A task has the one day it is planned for: --day names a goal's day, and a task is left alone.
    const bool dayGiven = arguments.dayOption->count() > 0;
    if (!dayGiven) {
      if (base::Status task = records.toggleTask(arguments.id); task) return task;
    }
    base::Status goal = records.toggleGoalDay(arguments.id, dayKey);
    if (goal) return goal;
    if (dayGiven) return base::Error{"no goal with the identity " + arguments.id + " (--day is for goals)"};
    return base::Error{"no task or goal with the identity " + arguments.id};
  });
  arguments.phone.json.print(output, daymodel::encodeWidgetSharable(phone->data().current()->snapshot));
}

struct ResetArguments {
  PhoneOptions phone;
  bool fromSnapshot = false;
};

void runReset(const ResetArguments& arguments, const CommandOutput& output) {
  auto phone = openPhoneDevice(arguments.phone, RecordsOpening::StartOver);
  if (const std::optional<DamagedStore>& damaged = phone->damagedStore()) {
    output.err << "pellory: the records store did not load (" << damaged->reason << "); it is kept as "
               << damaged->keptAs.string() << " and the records start afresh\n";
  }
  // Read before the commit replaces it.
  std::optional<daymodel::WidgetSharable> kept;
  if (arguments.fromSnapshot) {
    base::Result<daymodel::WidgetSharable> stored = phone->data().storedSnapshot();
    if (!stored) {
      throw CommandError(
          "the widget snapshot cannot be read, so nothing can be rebuilt from it (" + stored.error().message +
          "); `" + advisedCommand({"phone", "reset"}, arguments.phone.dataDir) + "` starts with no records");
    }
    kept = std::move(*stored);
  }
  // One step: a reset cut short leaves the records as they were, and the snapshot with them.
  commitOrThrow(*phone, [&](PhoneRecords& records) {
    return records.changeAtomically([&](PhoneRecords& all) -> base::Status {
      if (base::Status removed = all.removeAll(); !removed) return removed;
      return kept ? importSnapshot(all, *kept) : base::Status::success();
    });
  });
  arguments.phone.json.print(output, daymodel::encodeWidgetSharable(phone->data().current()->snapshot));
}

struct ServeArguments {
  PhoneOptions phone;
  std::string aiAnswer = "proposals";
};

// How often serve looks at the stored snapshot for changes made by other processes.
constexpr auto kWatchInterval = std::chrono::milliseconds(300);

void runServe(const ServeArguments& arguments, const CommandOutput& output) {
  // The option's check has refused any other name.
  const std::optional<AIAnswerMode> mode = aiAnswerModeNamed(arguments.aiAnswer);
  if (!mode) throw CommandError("--ai-answer: unknown mode \"" + arguments.aiAnswer + "\"");
  // The signals that end serve are waited for on this thread only, so they are blocked before any
  // thread of the link starts.
  sigset_t stopSignals;
  sigemptyset(&stopSignals);
  sigaddset(&stopSignals, SIGINT);
  sigaddset(&stopSignals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

  // One server per data folder: a second one would take the link's socket over from the first.
  const std::filesystem::path phoneRoot = arguments.phone.dataDir.device(base::DeviceKind::Phone).root();
  if (base::Status made = storage::makePrivateFolders(phoneRoot); !made)
    throw CommandError(made.error().message);
  const SingleInstanceLock serving =
      SingleInstanceLock::acquire(phoneRoot / "serve.lock", "another pellory phone serve is serving " +
                                                                arguments.phone.dataDir.folder().string());
  auto phone = startPhoneApplication(arguments.phone, output);
  // A phone folder removed or replaced under the server: its store and snapshot are deleted files by
  // then, and a second server may already hold a new lock there. Nothing more is written (a tick that
  // comes is refused, so the watch keeps it for the server that comes next), and serve stops.
  phone->data().guardWrites([&serving] { return serving.stillHeld(); });
  std::mutex goneMutex;
  std::optional<std::string> folderGone;
  auto link = link::SocketLink::open(link::Role::phone, arguments.phone.dataDir.folder());
  if (!link) throw CommandError(link.error().message);
  std::mutex logMutex;
  auto log = [&](const std::string& line) {
    std::lock_guard lock(logMutex);
    output.err << "phone: " << line << std::endl;
  };
  AIService ai(phone->records().calendar());
  std::filesystem::path speechCache = phone->speechCacheFolder();
  PhoneApplication application({&phone->data(), &(*link)->session(), &(*link)->linkQueue(), &ai, *mode,
                                [speechCache] {
                                  auto files =
                                      prepareRequestSpeechModel(SpeechModelSources::debian(), speechCache);
                                  if (!files)
                                    return base::Result<std::unique_ptr<SpeechRecognizer>>(files.error());
                                  return openPocketsphinxRecognizer(*files);
                                },
                                log, phone->temporaryFolder()});
  runloop::TaskQueue& queue = (*link)->linkQueue();
  // Changes by other processes (`phone add`, a widget tap) are noticed by watching the stored value.
  std::optional<std::string> seen = phone->data().storedBytes();
  std::function<void()> watchStore = [&] {
    if (base::Status held = serving.stillHeld(); !held) {
      log(held.error().message + ": stopping");
      {
        std::lock_guard lock(goneMutex);
        folderGone = held.error().message;
      }
      ::kill(::getpid(), SIGTERM);  // to the process: the main thread waits for it
      return;
    }
    if (std::optional<std::string> now = phone->data().storedBytes(); now != seen) {
      auto published = phone->data().commit();
      if (!published) {
        log("publishing failed: " + published.error().message);
      } else {
        for (const std::string& taken : published->takenOver) log("took over " + taken);
      }
      seen = phone->data().storedBytes();
    }
    queue.postAfter(kWatchInterval, watchStore);
  };
  queue.post([&] {
    (*link)->session().setDelegate(&application);
    (*link)->session().activate();
    log("serving on " + (arguments.phone.dataDir.folder() / "link").string() +
        " (AI answers: " + std::string(nameOf(*mode)) + ")");
    watchStore();
  });
  int received = 0;
  sigwait(&stopSignals, &received);
  // Everything the application touches lives on the link queue; it is detached there before it goes.
  std::promise<void> detached;
  queue.post([&] {
    (*link)->session().setDelegate(nullptr);
    detached.set_value();
  });
  detached.get_future().wait();
  log("stopped");
  link->reset();
  std::lock_guard lock(goneMutex);
  if (folderGone) {
    throw CommandError(*folderGone +
                       " while it was served; serve stopped writing there (start pellory phone "
                       "serve again to serve a new phone)");
  }
}

}  // namespace

CLI::App& registerPhoneCommands(CLI::App& app, const CommandOutput& output) {
  CLI::App* group = addProgramGroup(app, kPhoneGroup);

  auto serve = std::make_shared<ServeArguments>();
  CLI::App* serveCommand =
      group->add_subcommand("serve", "Answer the watch and publish every change, until interrupted");
  std::string modes;
  std::vector<std::string> modeNames;
  for (std::string_view name : aiAnswerModeNames()) {
    modes += (modes.empty() ? "" : ", ") + std::string(name);
    modeNames.emplace_back(name);
  }
  serveCommand->add_option("--ai-answer", serve->aiAnswer, "How the AI service answers: " + modes)
      ->type_name("MODE")
      ->capture_default_str()
      ->check(CLI::IsMember(modeNames));
  addPhoneOptions(*serveCommand, serve->phone);
  serveCommand->callback([serve, output] { runServe(*serve, output); });

  CLI::App* add = group->add_subcommand("add", "Add a task or a goal");
  add->require_subcommand(1);
  auto task = std::make_shared<AddArguments>();
  CLI::App* taskCommand = add->add_subcommand("task", "Add a one-off task");
  taskCommand->add_option("TITLE", task->title, "The task's title")->required()->check(visibleTitle());
  taskCommand->add_option("--day", task->day, "today, tomorrow, yesterday, +N, -N or YYYY-MM-DD")
      ->capture_default_str();
  addColorOption(*taskCommand, task->color);
  addPhoneOptions(*taskCommand, task->phone);
  task->phone.json.addTo(*taskCommand);
  taskCommand->callback([task, output] { runAddTask(*task, output); });

  auto goal = std::make_shared<AddArguments>();
  CLI::App* goalCommand = add->add_subcommand("goal", "Add a recurring goal");
  goalCommand->add_option("TITLE", goal->title, "The goal's title")->required()->check(visibleTitle());
  goalCommand->add_option("--days", goal->days,
                          "Weekdays, 1 = Sunday … 7 = Saturday, e.g. 2,4,6 (default: every day)");
  addColorOption(*goalCommand, goal->color);
  addPhoneOptions(*goalCommand, goal->phone);
  goal->phone.json.addTo(*goalCommand);
  goalCommand->callback([goal, output] { runAddGoal(*goal, output); });

  auto list = std::make_shared<PhoneOptions>();
  CLI::App* listCommand = group->add_subcommand(
      "list", "Print the records as the phone would publish them (snapshot JSON); writes nothing");
  addPhoneOptions(*listCommand, *list);
  list->json.addTo(*listCommand);
  listCommand->callback([list, output] {
    // Only read: widget taps not taken over yet are shown as taken over, and stay for the next change.
    auto preview = openPhoneDevice(*list)->data().preview();
    if (!preview) throw CommandError(preview.error().message);
    list->json.print(output, preview->json);
  });

  auto tick = std::make_shared<TickArguments>();
  CLI::App* tickCommand = group->add_subcommand("tick", "Flip a task, or a goal's day; print the snapshot");
  tickCommand->add_option("ID", tick->id, "The item's objectIDString")->required();
  tick->dayOption =
      tickCommand
          ->add_option("--day", tick->day, "For a goal: today, tomorrow, yesterday, +N, -N or YYYY-MM-DD")
          ->capture_default_str();
  addPhoneOptions(*tickCommand, tick->phone);
  tick->phone.json.addTo(*tickCommand);
  tickCommand->callback([tick, output] { runTick(*tick, output); });

  auto reset = std::make_shared<ResetArguments>();
  CLI::App* resetCommand = group->add_subcommand(
      "reset",
      "Remove every task and goal, publish the records and print them; a lost records store is made afresh, "
      "and a damaged one is kept beside it as Pellory.sqlite.damaged");
  resetCommand->add_flag("--from-snapshot", reset->fromSnapshot,
                         "Then add a record for every task and goal of the widget snapshot, with its "
                         "completions (the records get new identities)");
  addPhoneOptions(*resetCommand, reset->phone);
  reset->phone.json.addTo(*resetCommand);
  resetCommand->callback([reset, output] { runReset(*reset, output); });
  return *group;
}

}  // namespace pellory::cli
