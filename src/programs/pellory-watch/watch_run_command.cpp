#include "programs/pellory-watch/watch_run_command.h"

#include <atomic>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <mutex>
#include <thread>

#include "cli/cli_options.h"
#include "cli/layout_image_file.h"
#include "cli/program_groups.h"
#include "daymodel/build_settings.h"
#include "platform/calendar/instant_text.h"
#include "platform/drawing/pango_text_measurer.h"
#include "platform/link/socket_transport.h"
#include "platform/runloop/task.h"
#include "platform/widgetkit/widget_center.h"
#include "programs/pellory-watch/bounded_line.h"
#include "programs/pellory-watch/concurrent_line_reader.h"
#include "programs/pellory-watch/watch_microphone.h"
#include "watchapp/pellory_watch_app.h"
#include "watchapp/watch_ai_creation_presentation.h"
#include "watchapp/watch_audio_streamer.h"
#include "watchapp/watch_event_json.h"
#include "watchapp/watch_event_line.h"

namespace pellory::cli {
namespace {

using namespace std::chrono_literals;

struct WatchRunArguments {
  DataDirOption dataDir;
  CalendarOptions calendar;
  std::string script;
  std::string outputFile;  // -o: the JSON lines go there instead of standard output
  bool virtualTime = false;
  std::string microphone = "voice";
};

// The watch's wall clock during a run: it moves with the run's clock (virtual or steady) from where it
// was last set. Safe from any thread.
class RunWallClock final : public calendar::WallClock {
 public:
  RunWallClock(const runloop::Clock& clock, calendar::Instant start) : clock_(clock) { set(start); }
  calendar::Instant now() const override {
    std::lock_guard lock(mutex_);
    return base_ + std::chrono::duration_cast<std::chrono::microseconds>(clock_.now() - setAt_);
  }
  void set(calendar::Instant instant) {
    std::lock_guard lock(mutex_);
    base_ = instant;
    setAt_ = clock_.now();
  }

 private:
  const runloop::Clock& clock_;
  mutable std::mutex mutex_;
  calendar::Instant base_;
  runloop::MonoTime setAt_;
};

// Lines of JSON on stdout from the main thread and the link's thread alike.
class JsonLines {
 public:
  explicit JsonLines(std::ostream& out) : out_(out) {}
  void emit(const std::string& line) {
    std::lock_guard lock(mutex_);
    out_ << line << std::endl;
  }
  // Whether every line so far reached the stream's destination.
  bool flushed() {
    std::lock_guard lock(mutex_);
    return static_cast<bool>(out_.flush());
  }

 private:
  std::ostream& out_;
  std::mutex mutex_;
};

// The main queue of the run and how time passes on it.
class RunLoop {
 public:
  explicit RunLoop(bool virtualTime) : virtual_(virtualTime), main_(clock()) {}
  runloop::Clock& clock() { return virtual_ ? static_cast<runloop::Clock&>(manual_) : steady_; }
  runloop::TaskQueue& main() { return main_; }

  // Runs the main queue until `done` holds (checked on the main thread) or `limit` of real time passes.
  bool runUntil(const std::function<bool()>& done, runloop::Duration limit) {
    if (!virtual_) {
      auto expired = std::make_shared<bool>(false);
      main_.postAfter(limit, [expired] { *expired = true; });
      main_.runUntil([&] { return done() || *expired; });
      return done();
    }
    // Virtual time stands still; work the link posts arrives in real time and is run as it comes.
    const auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
      manual_.settle();
      if (done()) return true;
      if (std::chrono::steady_clock::now() > deadline) return false;
      std::this_thread::sleep_for(1ms);
    }
  }
  // Lets `d` pass: the manual clock moves on at once, or the queue runs for that long in real time.
  void wait(runloop::Duration d) {
    if (virtual_) return manual_.advance(d);
    auto over = std::make_shared<bool>(false);
    main_.postAfter(d, [over] { *over = true; });
    main_.runUntil([&] { return *over; });
  }

 private:
  bool virtual_;
  runloop::ManualClock manual_;
  runloop::SteadyClock steady_;
  runloop::TaskQueue main_;
};

// Until the link has finished what was handed to it, and the main queue has run what it posted back;
// false when that took longer than the limit.
bool settleLink(RunLoop& loop, link::SocketLink& link, runloop::Duration limit) {
  auto settled = std::make_shared<std::atomic<bool>>(false);
  link.session().whenSettled([&loop, settled] { loop.main().post([settled] { *settled = true; }); });
  return loop.runUntil([&] { return settled->load(); }, limit);
}

std::shared_ptr<const resources::ResourceBundle> watchResources() {
  const base::Result<std::string> folder = resources::resourcesFolder("PelloryWatch");
  if (!folder) throw CommandError(folder.error().message);
  auto bundle = resources::ResourceBundle::load(resources::defaultResourcesRoot(), "PelloryWatch");
  if (!bundle) throw CommandError("cannot load the watch app's resources: " + bundle.error().message);
  return std::make_shared<const resources::ResourceBundle>(std::move(bundle).value());
}

ui::PlatformVersion platformVersion(const std::string& text) {
  ui::PlatformVersion version{0, 0};
  if (std::sscanf(text.c_str(), "%d.%d", &version.major, &version.minor) < 1) {
    throw CommandError("the watch's platformVersion is not a version: " + text);
  }
  return version;
}

// The log line of a change of the creation screen's model: its phase, request text, proposals or banner.
std::optional<std::string> creationChangeLine(const std::string& what,
                                              const watchapp::WatchAICreationViewModel& model) {
  if (what == "ai.phase")
    return watchapp::WatchEventJson("aiPhase").text("phase", watchapp::text(model.phase())).line();
  if (what == "ai.userText") return watchapp::WatchEventJson("aiText").text("text", model.userText()).line();
  if (what == "ai.notification")
    return watchapp::WatchEventJson("aiBanner").textOrNull("text", model.notification()).line();
  if (what == "ai.items") {
    std::string items;
    for (const wire::WatchAIItem& item : model.items()) {
      items += (items.empty() ? "{\"title\": " : ", {\"title\": ") + watchapp::jsonString(item.title) +
               ", \"kind\": " + (item.kind == wire::WatchAIItem::Kind::habit ? "\"habit\"" : "\"task\"") +
               "}";
    }
    return watchapp::WatchEventJson("aiItems").json("items", "[" + items + "]").line();
  }
  return std::nullopt;
}

// How long the run waits for the phone after a line. A phone that holds the connection and never answers
// would otherwise cost every line the whole wait: once it has let a wait pass, the run waits for it no
// more until it has answered everything it was sent.
class PhoneWaits {
 public:
  PhoneWaits(RunLoop& loop, link::SocketLink& socket) : loop_(loop), socket_(socket) {}

  // Until the link has settled: up to 10 s while the phone answers, else only what is ready now.
  void settle() { answering_ = settleLink(loop_, socket_, answering_ ? runloop::Duration(10s) : 0s); }
  bool answering() const { return answering_; }

  // Until the phone has answered what the watch sent so far about the voice. The phone handles the
  // watch's messages and the work they post (the final transcript after a stop) in order on its one
  // queue, so the host sends it an empty audio chunk with a reply, twice: the second is handled after
  // anything the first found posted, and the transcripts sent before its reply are in before the
  // script's next line.
  void hearVoice() {
    for (int echo = 0; echo < 2 && answering_ && socket_.session().isReachable(); ++echo) {
      auto echoed = std::make_shared<std::atomic<bool>>(false);
      const auto done = [this, echoed] { loop_.main().post([echoed] { *echoed = true; }); };
      socket_.session().sendMessageData(
          link::Data{}, [done](const link::Data&) { done(); }, [done](const link::LinkError&) { done(); });
      answering_ = loop_.runUntil([&] { return echoed->load(); }, 30s);
    }
  }

 private:
  RunLoop& loop_;
  link::SocketLink& socket_;
  bool answering_ = true;
};

// The voice says the utterance; returns once the microphone has heard all of it and the streamer has
// sent it.
base::Status speakInto(audio::UtteranceInput& voice, const watchapp::Utterance& utterance, RunLoop& loop) {
  const base::Result<std::vector<float>> samples = utteranceSamples(utterance);
  if (!samples) return samples.error();
  voice.say(*samples);
  if (!loop.runUntil([&] { return voice.heardAll(); }, 120s))
    return base::Error{"the microphone did not hear it all"};
  return base::Status::success();
}

void runWatch(const WatchRunArguments& arguments, const CommandOutput& output) {
  const storage::Device watch = arguments.dataDir.device(base::DeviceKind::Watch);
  const base::Result<storage::DeviceSettings> settings = watch.loadSettings();
  if (!settings) throw CommandError(settings.error().message);
  std::ifstream scriptFile;
  if (!arguments.script.empty()) {
    // A folder opens as a stream that only ever ends: it would run no line and succeed.
    std::error_code error;
    if (std::filesystem::is_directory(arguments.script, error))
      throw CommandError("cannot read the script " + arguments.script + ": it is a folder");
    scriptFile.open(arguments.script);
    if (!scriptFile) throw CommandError("cannot read the script " + arguments.script);
  }
  std::istream& input = arguments.script.empty() ? std::cin : scriptFile;
  const calendar::DeviceCalendar given = arguments.calendar.calendar();
  const std::vector<std::string> languages = arguments.calendar.preferredLanguages();

  RunLoop loop(arguments.virtualTime);
  auto wall = std::make_shared<RunWallClock>(
      loop.clock(), arguments.calendar.now.empty() ? std::chrono::time_point_cast<std::chrono::microseconds>(
                                                         std::chrono::system_clock::now())
                                                   : given.now());
  const calendar::DeviceCalendar calendar(given.settings(), wall);
  std::ofstream outputFile;
  if (!arguments.outputFile.empty()) {
    outputFile.open(arguments.outputFile, std::ios::trunc);
    if (!outputFile) throw CommandError("--output: cannot write " + arguments.outputFile);
  }
  JsonLines lines(arguments.outputFile.empty() ? output.out : outputFile);
  auto link = link::SocketLink::open(link::Role::watch, arguments.dataDir.folder());
  if (!link) throw CommandError("cannot open the watch's link: " + link.error().message);
  link::SocketLink& socket = **link;

  const widgetkit::WidgetCenter widgetCenter(watch.widgetCenterFolder());
  watchapp::WatchDataStore::provideSharedEnvironment(
      {&loop.main(), calendar,
       [watch](const std::string& groupID) -> base::Result<std::shared_ptr<storage::KeyValueSuite>> {
         auto suite = storage::openAppGroupSuite(watch, groupID);
         if (!suite) return suite.error();
         return std::shared_ptr<storage::KeyValueSuite>(std::move(suite).value());
       },
       [&lines, widgetCenter] {
         const auto generation = widgetCenter.reloadAllTimelines();
         lines.emit(generation ? watchapp::WatchEventJson("complicationsReloaded")
                                     .json("generation", std::to_string(*generation))
                                     .line()
                               : watchapp::WatchEventJson("complicationsReloadFailed")
                                     .text("reason", generation.error().message)
                                     .line());
       },
       [&lines](const watchapp::PendingTick& tick) {
         watchapp::WatchEventJson sent("send");
         sent.text("action", wire::text(tick.action)).text("objectID", tick.objectID);
         if (tick.dayKey) sent.text("dayKey", *tick.dayKey);
         lines.emit(sent.line());
         watchapp::WatchSession::shared().sendAction(tick.action, tick.objectID, tick.dayKey, tick.identity);
       }});
  watchapp::WatchSession::provideSharedEnvironment(
      {&loop.main(), &socket.session(), watchapp::WatchDataStore::shared().get(),
       [locale = calendar.settings().locale] { return locale; }});
  watchapp::WatchSession& session = watchapp::WatchSession::shared();
  session.onDeliveryRoute = [&lines](const watchapp::WatchSession::Route& route) {
    lines.emit(watchapp::WatchEventJson("delivery").text("transport", describe(route)).line());
  };
  std::shared_ptr<watchapp::WatchDataStore> store = watchapp::WatchDataStore::shared();
  auto tookOverSnapshot = std::make_shared<bool>(false);
  store->onEvent = [&lines, tookOverSnapshot](const watchapp::WatchDataStore::Event& event) {
    if (event.kind == watchapp::WatchDataStore::Event::Kind::snapshotTakenOver) *tookOverSnapshot = true;
    watchapp::WatchEventJson line(watchapp::WatchDataStore::text(event.kind));
    if (!event.detail.empty()) line.text("detail", event.detail);
    lines.emit(line.line());
  };
  auto haptics = std::make_shared<haptics::HostHapticEngine>(
      haptics::HostHapticEngine::Options{.show = &output.err, .log = [&lines](haptics::HapticType type) {
                                           lines.emit(watchapp::WatchEventJson("haptic")
                                                          .text("type", haptics::name(type))
                                                          .integer("rawValue", static_cast<int>(type))
                                                          .line());
                                         }});

  const auto resources = watchResources();
  base::Result<WatchMicrophone> microphone = openWatchMicrophone(
      arguments.microphone, arguments.virtualTime ? audio::Pacing::atOnce : audio::Pacing::realTime);
  if (!microphone) throw CommandError(microphone.error().message);
  const std::unique_ptr<audio::AudioApplication> audioApplication =
      audio::audioApplicationFor(settings->recordPermission);
  audio::AudioSession audioSession;
  auto makeStreamer = [&]() -> std::shared_ptr<watchapp::AudioStreaming> {
    return std::make_shared<watchapp::WatchAudioStreamer>(watchapp::WatchAudioStreamer::Environment{
        &loop.main(), audioApplication.get(), &audioSession, microphone->input, &socket.session()});
  };

  watchapp::PelloryWatchApp app({&loop.main(), &socket.session(), session.shared_from_this(), store, haptics,
                                 makeStreamer,
                                 [&](std::string_view key) { return resources->localized(key, languages); },
                                 [&lines](const std::string& line) {
                                   lines.emit(watchapp::WatchEventJson("console").text("line", line).line());
                                 }});
  // Activation, then the outcome of the first attempt to reach the phone.
  auto reached = std::make_shared<bool>(false);
  socket.linkQueue().post([&loop, reached] { loop.main().post([reached] { *reached = true; }); });
  loop.runUntil(
      [&] { return *reached && socket.session().activationState() == link::ActivationState::activated; },
      10s);
  PhoneWaits phoneWaits(loop, socket);
  phoneWaits.settle();
  // A phone in reach answers the launch's snapshot request: the first line runs on what it sent (in
  // virtual time nothing else would give the answer the real time it takes to come).
  if (socket.session().isReachable() && phoneWaits.answering())
    loop.runUntil([&] { return *tookOverSnapshot; }, 5s);
  lines.emit(watchapp::WatchEventJson("launched")
                 .integer("page", app.scene().selection())
                 .boolean("reachable", socket.session().isReachable())
                 .line());

  drawing::PangoTextMeasurer measurer;
  watchapp::WatchScreen screen(app.scene(),
                               {.platformVersion = platformVersion(settings->platformVersion),
                                .locale = calendar.settings().locale,
                                .preferredLanguages = languages,
                                .resources = resources},
                               measurer);
  app.scene().onChange = [&lines, &app](const watchapp::WatchRootView::Change& change) {
    if (change.what.starts_with("ai.")) {
      if (const watchapp::WatchAICreationViewModel* model = app.scene().creationModel()) {
        if (auto line = creationChangeLine(change.what, *model)) lines.emit(*line);
      }
      return;
    }
    watchapp::WatchEventJson line("view");
    line.text("changed", change.what);
    if (change.animation) line.text("animation", change.animation->description());
    lines.emit(line.line());
  };
  watchapp::WatchEventHost host{
      &screen,
      &app.scene(),
      [&loop](runloop::Duration d) { loop.wait(d); },
      [&wall](std::string_view text) -> base::Status {
        auto instant = calendar::parseInstant(text);
        if (!instant) return instant.error();
        wall->set(*instant);
        return base::Status::success();
      },
      [](const ui::LayoutRecord& record, const std::string& file) -> base::Status {
        try {
          writeLayoutImage(
              record, {.scale = watchapp::WatchScreen::kScale, .background = ui::RGBA{0, 0, 0, 1}}, file);
        } catch (const CommandError& error) {
          return base::Error{error.what()};
        }
        return base::Status::success();
      },
      [&lines](const std::string& json) { lines.emit(json); },
      [&](const watchapp::Utterance& utterance) -> base::Status {
        if (!microphone->voice)
          return base::Error{"speak needs the watch's own microphone (--microphone voice)"};
        watchapp::WatchAICreationViewModel* model = app.scene().creationModel();
        if (!model || !model->streamer().isRunning()) {
          return base::Error{"the microphone is off: nothing would hear it (open the creation screen first)"};
        }
        return speakInto(*microphone->voice, utterance, loop);
      },
      [&] {
        phoneWaits.settle();
        phoneWaits.hearVoice();
      }};

  // Standard input in real time is read beside the main queue, so that the app's timers run between
  // lines; a script, or virtual time, moves only as its lines say.
  std::optional<ConcurrentLineReader> standardInput;
  if (arguments.script.empty() && !arguments.virtualTime) standardInput.emplace(input, loop.main());
  const auto nextLine = [&]() -> std::optional<std::string> {
    if (standardInput) return standardInput->next();
    return readBoundedLine(input, watchapp::kMaximumEventLineBytes);
  };
  int lineNumber = 0;
  int failed = 0;
  while (const std::optional<std::string> next = nextLine()) {
    const std::string& line = *next;
    ++lineNumber;
    const base::Result<bool> outcome = watchapp::runWatchEventLine(line, host);
    phoneWaits.settle();
    if (!outcome) {
      ++failed;
      output.err << "line " << lineNumber << ": " << outcome.error().message << std::endl;
      // The same for a host that drives the run, among the lines it reads.
      lines.emit(watchapp::WatchEventJson("refused")
                     .integer("line", lineNumber)
                     .text("error", outcome.error().message)
                     .line());
      continue;
    }
    if (!*outcome) break;
  }
  // The app ends. A microphone still on is stopped as the creation screen's Close stops it, while the run
  // still runs: the phone hears that its speech session ends, and nothing of it is left waiting.
  if (watchapp::WatchAICreationViewModel* model = app.scene().creationModel();
      model && model->streamer().isRunning()) {
    model->streamer().stop();
    auto stopped = std::make_shared<bool>(false);
    runloop::spawn(model->session().stopSpeechSession(), [stopped] { *stopped = true; });
    loop.runUntil([&] { return *stopped; }, 5s);
  }
  // The ticks still waiting out their half second go now rather than never.
  store->sendWaitingTicksNow();
  phoneWaits.settle();
  app.scene().onChange = nullptr;
  if (!lines.flushed()) {
    throw CommandError(arguments.outputFile.empty() ? "cannot write to standard output"
                                                    : "--output: cannot write " + arguments.outputFile);
  }
  if (failed > 0) {
    throw CommandError(std::to_string(failed) + (failed == 1 ? " line" : " lines") +
                       " of the script could not run");
  }
}

}  // namespace

void registerWatchCommands(CLI::App& app, const CommandOutput& output) {
  CLI::App* group = addProgramGroup(app, kWatchGroup);
  auto arguments = std::make_shared<WatchRunArguments>();
  CLI::App* run = group->add_subcommand("run",
                                        "Run the watch app, driven by events (tap X Y, tap-row N, swipe "
                                        "left|right, tap-add, alert-ok, scroll DY, "
                                        "scene active|inactive|background, wait SECONDS, clock ISO-8601, "
                                        "render FILE.png, tree, quit; on the AI creation screen speak "
                                        "\"TEXT\"|FILE.wav, type \"TEXT\", tap-mic, tap-generate, "
                                        "delete-item N, tap-add-all, tap-close) from a script "
                                        "or standard input; prints what happens as JSON lines");
  addDataDirOption(*run, arguments->dataDir);
  addCalendarOptions(*run, arguments->calendar);
  addLanguagesOption(*run, arguments->calendar);
  run->add_option("--script", arguments->script, "Read the events from FILE instead of standard input")
      ->type_name("FILE");
  run->add_option("-o,--output", arguments->outputFile,
                  "Write the JSON lines to FILE (as they come) instead of standard output")
      ->type_name("FILE");
  run->add_flag("--virtual-time", arguments->virtualTime,
                "Waits advance a virtual clock instead of taking time");
  run->add_option("--microphone", arguments->microphone,
                  "What the watch's microphone hears: voice (what `speak` says; the default), alsa[:DEVICE], "
                  "generated (a tone), none, or a sound file")
      ->type_name("SOURCE");
  run->callback([arguments, output] { runWatch(*arguments, output); });
}

}  // namespace pellory::cli
