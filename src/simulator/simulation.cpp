#include "simulator/simulation.h"

#include <poll.h>
#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <chrono>
#include <sstream>

#include "daymodel/build_settings.h"
#include "daymodel/snapshot_json.h"
#include "platform/calendar/instant_text.h"
#include "platform/resources/file_text.h"
#include "platform/storage/key_value_suite.h"
#include "platform/storage/private_files.h"
#include "simulator/page_json.h"
#include "simulator/watch_input.h"

namespace pellory::simulator {
namespace {

using namespace std::chrono_literals;

// A drawing process that takes longer than this has hung.
constexpr auto kDrawingLimit = 20s;
// How often the widget centres' reload generations are looked at when the system cannot say when they change.
constexpr auto kReloadCheckInterval = 100ms;
// The phone's pixels per point; the watch draws at its own scale 2.
constexpr const char* kPhoneScale = "3";

std::optional<std::string> fileText(const std::filesystem::path& file) {
  base::Result<std::string> text = resources::readFileText(file.string());
  if (!text) return std::nullopt;
  return std::move(text).value();
}

// A reload generation as the widget centre writes it, for the log.
std::string generationText(const std::optional<std::string>& file) {
  if (!file) return "none";
  std::string text = *file;
  while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
  return text;
}

// The extension's line about the cloud account may come first: what a command prints for the host is
// its last line.
std::string lastLine(std::string text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  if (const auto last = text.rfind('\n'); last != std::string::npos) text = text.substr(last + 1);
  return text;
}

std::string failureLine(const process::FinishedChild& finished) {
  const std::string line = lastLine(finished.err.empty() ? finished.out : finished.err);
  return line.empty() ? "exit status " + std::to_string(finished.exitCode) : line;
}

}  // namespace

Simulation::Simulation(Options options, EventHub& hub) : options_(std::move(options)), hub_(hub) {}

base::Result<std::unique_ptr<Simulation>> Simulation::start(Options options, EventHub& hub) {
  std::unique_ptr<Simulation> simulation(new Simulation(std::move(options), hub));
  Simulation& self = *simulation;
  // The widget centres' folders are watched from the start, so that no reload goes unseen.
  for (const char* device : {"phone", "watch"}) {
    if (base::Status made = storage::makePrivateFolders(self.options_.dataDir / device / "WidgetCenter");
        !made)
      return made.error();
  }
  self.phoneRedraws_ = std::make_unique<RedrawQueue>(
      [&self](const std::optional<std::string>& drawn) { self.redrawPhoneSurfaces(drawn); });
  self.complicationRedraws_ = std::make_unique<RedrawQueue>(
      [&self](const std::optional<std::string>&) { self.redrawComplications(); });
  self.phoneGenerationSeen_ = fileText(self.phoneGeneration());
  self.watchGenerationSeen_ = fileText(self.watchGeneration());
  if (simulation->options_.controls.phoneReachable) {
    if (base::Status started = simulation->startPhone(); !started) return started.error();
  }
  if (simulation->options_.startWatch) {
    if (base::Status started = simulation->startWatch(); !started) return started.error();
  }
  // A new page gets every picture: the first ones are waited for.
  self.phoneRedraws_->askAndWait();
  self.complicationRedraws_->askAndWait();
  self.redrawWatch();
  self.reloadWatcher_ = std::thread([&self] { self.watchReloads(); });
  return simulation;
}

void Simulation::beginStopping() {
  drawingsCancelled_.cancel();
}

Simulation::~Simulation() {
  beginStopping();
  if (reloadWatcher_.joinable()) reloadWatcher_.join();
  if (phoneRedraws_) phoneRedraws_->stop();
  if (complicationRedraws_) complicationRedraws_->stop();
  if (watch_) {
    // The watch app ends on its own at "quit"; stop() ends it anyway when that line cannot go.
    (void)sendToWatch("quit");
    watch_->stop();
  }
  stopPhone();
}

std::vector<std::string> Simulation::commandArguments(std::vector<std::string> command) const {
  command.insert(command.end(), {"--data-dir", options_.dataDir.string()});
  const std::vector<std::string> calendar = calendarArguments(controls());
  command.insert(command.end(), calendar.begin(), calendar.end());
  return command;
}

base::Status Simulation::startPhone() {
  std::vector<std::string> serve = commandArguments({"phone", "serve"});
  serve.insert(serve.end(), {"--ai-answer", controls().aiAnswer});
  auto started = process::RunningChild::start(
      options_.program, serve, [this](const std::string& line) { log("phone", line); },
      [this](const std::string& line) { log("phone", line); });
  if (!started) return started.error();
  phone_ = std::move(*started);
  log("simulator", "the phone is in reach (pellory phone serve started)");
  return {};
}

void Simulation::stopPhone() {
  if (!phone_) return;
  phone_->stop();
  phone_.reset();
  log("simulator", "the phone is away (pellory phone serve stopped)");
}

base::Status Simulation::startWatch() {
  auto started = process::RunningChild::start(
      options_.program, commandArguments({"watch", "run"}),
      [this](const std::string& line) { onWatchLine(line); },
      [this](const std::string& line) { log("watch", line); });
  if (!started) return started.error();
  watch_ = std::move(*started);
  return {};
}

void Simulation::log(const std::string& source, const std::string& text) {
  hub_.publish({"log", logEventJson(source, text)});
}

void Simulation::onWatchLine(const std::string& line) {
  const std::optional<WatchOutput> output = readWatchOutput(line);
  if (!output) {
    log("watch", line);
    return;
  }
  if (output->refusal) {
    // Its line on standard error is the log's.
    std::lock_guard lock(watchAnswers_);
    if (const auto awaited = awaitedLines_.find(output->refusal->line); awaited != awaitedLines_.end()) {
      awaited->second = output->refusal->error;
      watchAnswered_.notify_all();
    }
    return;
  }
  if (output->renderedFile) {
    // The picture is shown with the tree that follows it.
    const std::optional<std::string> png = fileText(*output->renderedFile);
    std::lock_guard lock(mutex_);
    if (png) pictures_["watch"] = *png;
    watchRedrawPending_ = false;
    return;
  }
  if (output->tree) {
    {
      std::lock_guard lock(watchAnswers_);
      if (!treeLines_.empty()) {
        watchLinesRun_ = treeLines_.front();
        treeLines_.pop_front();
        watchAnswered_.notify_all();
      }
    }
    PageEvent event;
    {
      std::lock_guard lock(mutex_);
      event = surfaceEvent(*surfaceNamed("watch"), *output->tree, watchChangeAnimated_);
      watchChangeAnimated_ = false;
    }
    hub_.publish(event);
    return;
  }
  // The complications' reload is seen in the watch's reload generation (watchReloads).
  hub_.publish({"log", watchLogEventJson(line)});
  if (output->viewChange != WatchOutput::ViewChange::none) {
    // A change the app made on its own (a shake coming to rest, a snapshot from the phone) is drawn at
    // once; one made by an input is in the redraw that follows the input.
    bool drawn = false;
    {
      std::lock_guard lock(mutex_);
      if (output->viewChange == WatchOutput::ViewChange::animated) watchChangeAnimated_ = true;
      drawn = watchRedrawPending_;
    }
    if (!drawn) redrawWatch();
  }
}

void Simulation::drawPhoneWidgets(const std::vector<const Surface*>& surfaces) {
  if (surfaces.empty()) return;
  std::vector<std::string> draw =
      commandArguments({"widget", "draw", "--out-dir", options_.pictureDir.string(), "--scale", kPhoneScale,
                        "--appearance", controls().appearance});
  for (const Surface* surface : surfaces)
    draw.insert(draw.end(), {"--widget", surface->kind + ":" + surface->family});
  drawWidgets(options_.phoneWidgetHost, draw, "phone widgets",
              [](const DrawnWidget& widget) { return surfaceNamed(widget.surfaceID); });
}

void Simulation::drawWidgets(const std::filesystem::path& host, const std::vector<std::string>& draw,
                             const std::string& what,
                             const std::function<const Surface*(const DrawnWidget&)>& surfaceOf) {
  // One host run, and in it one run of the extension for every timeline, as after a reload.
  base::Result<process::FinishedChild> drawn =
      process::runChild(host, draw, kDrawingLimit, &drawingsCancelled_);
  if (drawingsCancelled_.cancelled()) return;
  if (!drawn || drawn->exitCode != 0) {
    log("simulator", what + " not drawn: " + (drawn ? failureLine(*drawn) : drawn.error().message));
    return;
  }
  std::istringstream lines(drawn->out);
  for (std::string line; std::getline(lines, line);) {
    // Lines of the extension's own come first.
    const std::optional<DrawnWidget> widget = readDrawnWidget(line);
    const Surface* surface = widget ? surfaceOf(*widget) : nullptr;
    if (surface) publishPicture(*surface, widget->file, widget->tree);
  }
}

void Simulation::publishPicture(const Surface& surface, const std::filesystem::path& file,
                                const TreeSummary& tree) {
  const std::optional<std::string> png = fileText(file);
  if (!png) {
    log("simulator", surface.id + " not drawn: " + file.string() + " cannot be read");
    return;
  }
  PageEvent event;
  {
    std::lock_guard lock(mutex_);
    pictures_[surface.id] = *png;
    // A widget's new timeline is shown in the animations its views declare.
    event = surfaceEvent(surface, tree, true);
  }
  hub_.publish(event);
}

PageEvent Simulation::surfaceEvent(const Surface& surface, const TreeSummary& tree, bool plays) {
  std::vector<Motion> motions;
  if (const auto previous = lastTrees_.find(surface.id); plays && previous != lastTrees_.end()) {
    motions = motionsBetween(previous->second.animated, tree.animated, previous->second.transitions,
                             tree.transitions);
  }
  lastTrees_[surface.id] = tree;
  PageEvent event{"surface", surfaceEventJson(surface, tree, ++renderCount_, motions)};
  lastEvents_[surface.id] = event;
  return event;
}

void Simulation::redrawPhoneSurfaces(const std::optional<std::string>& drawn) {
  std::vector<const Surface*> widgets;
  for (const Surface& surface : simulatedSurfaces()) {
    if ((surface.screen == Screen::home || surface.screen == Screen::lock) && surface.id != drawn)
      widgets.push_back(&surface);
  }
  drawPhoneWidgets(widgets);
  publishRecords();
}

void Simulation::redrawComplications() {
  std::vector<std::string> draw =
      commandArguments({"watch-widget", "draw", "--out-dir", options_.pictureDir.string()});
  for (const Surface& surface : simulatedSurfaces()) {
    if (surface.screen == Screen::watchFace) draw.insert(draw.end(), {"--family", surface.family});
  }
  drawWidgets(options_.watchWidgetHost, draw, "complications",
              [](const DrawnWidget& widget) { return complicationSurface(widget.family); });
}

void Simulation::redrawWatch() {
  if (!watch_) return;
  const std::filesystem::path file = options_.pictureDir / "watch.png";
  {
    std::lock_guard lock(mutex_);
    watchRedrawPending_ = true;
  }
  if (!sendToWatch("render " + file.string()) || !sendToWatch("tree")) {
    log("simulator", "the watch app is not running: it does not take lines");
  }
}

std::optional<int> Simulation::sendToWatch(const std::string& line, bool awaited) {
  if (!watch_) return std::nullopt;
  std::lock_guard writing(watchWriting_);
  const int number = watchLinesWritten_ + 1;
  {
    // Entered before the line goes: the app may answer before the write returns.
    std::lock_guard lock(watchAnswers_);
    if (line == "tree") treeLines_.push_back(number);
    if (awaited) awaitedLines_[number];
  }
  if (!watch_->writeLine(line)) {
    std::lock_guard lock(watchAnswers_);
    if (line == "tree") treeLines_.pop_back();
    awaitedLines_.erase(number);
    return std::nullopt;
  }
  watchLinesWritten_ = number;
  return number;
}

base::Result<std::optional<std::string>> Simulation::awaitWatchLine(int line) {
  constexpr auto kLongestAnswer = 10s;
  const auto deadline = std::chrono::steady_clock::now() + kLongestAnswer;
  std::unique_lock lock(watchAnswers_);
  const auto answered = [&] { return awaitedLines_[line].has_value() || watchLinesRun_ >= line; };
  // Looked at every moment, so that a wait on an app that has ended ends too.
  while (!answered() && std::chrono::steady_clock::now() < deadline) {
    if (!watchAnswered_.wait_for(lock, 100ms, answered)) {
      lock.unlock();
      const bool running = watch_->running();
      lock.lock();
      if (!running && !answered()) break;
    }
  }
  std::optional<std::string> refusal = awaitedLines_[line];
  const bool ran = refusal || watchLinesRun_ >= line;
  awaitedLines_.erase(line);
  if (!ran) return base::Error{"the watch app did not run the line (it has ended, or is busy)"};
  return refusal;
}

void Simulation::publishRecords() {
  // Read as any reader of the app group does: a phone command would publish, and so reload the widgets.
  if (drawingsCancelled_.cancelled()) return;
  const storage::Device phone(base::DeviceKind::Phone, options_.dataDir / "phone");
  base::Result<std::unique_ptr<storage::KeyValueSuite>> suite =
      storage::openAppGroupSuite(phone, daymodel::build::kAppGroupID, storage::SuiteOpening::ExistingOnly);
  base::Result<std::optional<storage::StoredValue>> stored =
      !suite   ? base::Result<std::optional<storage::StoredValue>>(suite.error())
      : *suite ? (*suite)->read(daymodel::kWidgetSharableDataKey)
               : base::Result<std::optional<storage::StoredValue>>(std::nullopt);
  if (!stored || !*stored) {
    log("simulator", "the phone's records cannot be read: " +
                         (stored ? std::string("the phone stores no snapshot") : stored.error().message));
    return;
  }
  PageEvent event{"records", std::move((*stored)->bytes)};
  {
    std::lock_guard lock(mutex_);
    lastEvents_["records"] = event;
  }
  hub_.publish(event);
}

std::filesystem::path Simulation::phoneGeneration() const {
  return options_.dataDir / "phone" / "WidgetCenter" / "reload-generation";
}

std::filesystem::path Simulation::watchGeneration() const {
  return options_.dataDir / "watch" / "WidgetCenter" / "reload-generation";
}

void Simulation::watchReloads() {
  // The widget centres replace their generation files whole: the kernel tells of every change in their
  // folders. Without it (no inotify, or its limit reached) the files are looked at every 100 ms.
  const int changes = ::inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
  bool told = changes >= 0 && drawingsCancelled_.descriptor() >= 0;
  for (const std::filesystem::path& file : {phoneGeneration(), watchGeneration()}) {
    if (told && ::inotify_add_watch(changes, file.parent_path().c_str(), IN_CLOSE_WRITE | IN_MOVED_TO) < 0)
      told = false;
  }
  std::array<pollfd, 2> waits{pollfd{changes, POLLIN, 0}, pollfd{drawingsCancelled_.descriptor(), POLLIN, 0}};
  const int timeout = told ? -1 : int(std::chrono::milliseconds(kReloadCheckInterval).count());
  while (!drawingsCancelled_.cancelled()) {
    if (::poll(waits.data(), waits.size(), timeout) < 0 && errno != EINTR) break;
    std::array<char, 4096> events;
    while (changes >= 0 && ::read(changes, events.data(), events.size()) > 0) {
    }
    if (drawingsCancelled_.cancelled()) break;
    noticePhoneReload(std::nullopt, false);
    noticeComplicationsReload();
  }
  if (changes >= 0) ::close(changes);
}

void Simulation::noticeComplicationsReload() {
  const std::optional<std::string> now = fileText(watchGeneration());
  {
    std::lock_guard lock(mutex_);
    if (now == watchGenerationSeen_) return;
    watchGenerationSeen_ = now;
  }
  log("watch", "widget centre: reload of every complication (generation " + generationText(now) + ")");
  complicationRedraws_->ask();
}

void Simulation::noticePhoneReload(const std::optional<std::string>& drawn, bool afterTap) {
  const std::optional<std::string> now = fileText(phoneGeneration());
  {
    // A tap asks for the redraw after it: a reload seen while one runs is left to it.
    std::lock_guard lock(mutex_);
    if ((!afterTap && tapsRunning_ > 0) || now == phoneGenerationSeen_) return;
    phoneGenerationSeen_ = now;
  }
  log("phone", "widget centre: reload of every timeline (generation " + generationText(now) + ")");
  phoneRedraws_->ask(drawn);
}

base::Result<std::string> Simulation::tapWidget(const std::string& surfaceID, double x, double y) {
  const Surface* surface = surfaceNamed(surfaceID);
  if (!surface || (surface->screen != Screen::home && surface->screen != Screen::lock)) {
    return base::Error{"no phone widget \"" + surfaceID + "\""};
  }
  std::ostringstream point;
  point << x << "," << y;
  {
    std::lock_guard lock(mutex_);
    ++tapsRunning_;
  }
  base::Result<process::FinishedChild> tapped = base::Error{"the tap did not run"};
  std::string reply;
  std::optional<std::string> drawn;
  // The host runs the intent there and, as it reloads every timeline, draws the tapped widget again at
  // once; no older picture of it can follow, since no redraw runs meanwhile.
  phoneRedraws_->runBetweenRedraws([&] {
    tapped = process::runChild(
        options_.phoneWidgetHost,
        commandArguments({"widget", "tap", "--kind", surface->kind, "--family", surface->family, "--at",
                          point.str(), "--appearance", controls().appearance, "--scale", kPhoneScale,
                          "--draw-after", options_.pictureDir.string()}),
        kDrawingLimit);
    if (!tapped || tapped->exitCode != 0) return;
    std::istringstream lines(tapped->out);
    for (std::string line; std::getline(lines, line);) {
      if (const std::optional<DrawnWidget> widget = readDrawnWidget(line);
          widget && widget->surfaceID == surface->id) {
        publishPicture(*surface, widget->file, widget->tree);
        drawn = surface->id;
      } else {
        reply += line + "\n";
      }
    }
  });
  {
    std::lock_guard lock(mutex_);
    --tapsRunning_;
  }
  // The other widgets follow.
  noticePhoneReload(drawn, true);
  if (!tapped) return tapped.error();
  std::istringstream lines(tapped->err);
  for (std::string line; std::getline(lines, line);) {
    if (!line.empty()) log("widget", line);
  }
  if (tapped->exitCode != 0) return base::Error{failureLine(*tapped)};
  return reply;
}

Simulation::WatchInputOutcome Simulation::watchInput(const std::string& line) {
  using Kind = WatchInputOutcome::Kind;
  if (base::Status allowed = checkWatchInput(line); !allowed) return {Kind::refused, allowed.error().message};
  if (!watch_) return {Kind::notTaken, "the watch app is not running"};
  {
    // The input's own view changes come before the redraw that follows it.
    std::lock_guard lock(mutex_);
    watchRedrawPending_ = true;
  }
  const std::optional<int> sent = sendToWatch(line, true);
  if (!sent) return {Kind::notTaken, "the watch app is not running: it does not take lines"};
  redrawWatch();
  base::Result<std::optional<std::string>> answer = awaitWatchLine(*sent);
  if (!answer) return {Kind::notTaken, answer.error().message};
  if (*answer) return {Kind::refused, **answer};
  return {};
}

base::Result<std::string> Simulation::phoneCommand(const std::vector<std::string>& arguments) {
  std::vector<std::string> command = {"phone"};
  command.insert(command.end(), arguments.begin(), arguments.end());
  base::Result<process::FinishedChild> ran =
      process::runChild(options_.program, commandArguments(command), kDrawingLimit);
  if (!ran) return ran.error();
  if (ran->exitCode != 0) return base::Error{failureLine(*ran)};
  log("phone", "$ pellory phone " + arguments.front() + (arguments.size() > 1 ? " " + arguments[1] : ""));
  return ran->out;
}

base::Status Simulation::changeControls(const DeviceControls& changed) {
  std::lock_guard changing(devices_);
  DeviceControls before;
  {
    std::lock_guard lock(mutex_);
    before = options_.controls;
    options_.controls = changed;
  }
  const bool phoneRestart = changed.phoneReachable != before.phoneReachable ||
                            changed.aiAnswer != before.aiAnswer || changed.clock != before.clock ||
                            changed.locale != before.locale;
  if (phoneRestart) {
    stopPhone();
    if (changed.phoneReachable) {
      if (base::Status started = startPhone(); !started) return started;
    }
  }
  if (watch_ && changed.clock != before.clock &&
      !sendToWatch("clock " + calendar::formatInstantToTheSecond(changed.now()))) {
    log("simulator", "the watch's clock was not set: the watch app does not take lines");
  }
  hub_.publish({"controls", controlsEventJson(changed)});
  phoneRedraws_->ask();
  complicationRedraws_->ask();
  redrawWatch();
  return {};
}

DeviceControls Simulation::controls() const {
  std::lock_guard lock(mutex_);
  return options_.controls;
}

std::vector<PageEvent> Simulation::currentState() const {
  std::vector<PageEvent> events = {{"controls", controlsEventJson(controls())}};
  std::lock_guard lock(mutex_);
  // In the order the page shows the surfaces, so that a new page lays them out the same way.
  for (const Surface& surface : simulatedSurfaces()) {
    if (const auto found = lastEvents_.find(surface.id); found != lastEvents_.end())
      events.push_back(found->second);
  }
  if (const auto records = lastEvents_.find("records"); records != lastEvents_.end())
    events.push_back(records->second);
  return events;
}

std::optional<std::string> Simulation::picture(const std::string& surfaceID) const {
  std::lock_guard lock(mutex_);
  const auto found = pictures_.find(surfaceID);
  if (found == pictures_.end()) return std::nullopt;
  return found->second;
}

}  // namespace pellory::simulator
