#pragma once

// The watch of the app's view tests: a store on an in-memory app group with a fixed clock
// (Wednesday 2025-03-05 10:00 UTC, the day of every fixture), a WatchSession on an in-process link to a
// recording phone, the app on them and its screen laid out with the fixed-advance measurer, all in virtual
// time.

#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "daymodel/snapshot_json.h"
#include "daymodel/testing/day_fixtures.h"
#include "platform/calendar/fixed_wall_clock.h"
#include "platform/link/in_process_pair.h"
#include "platform/link/recording_delegate.h"
#include "platform/storage/memory_key_value_suite.h"
#include "platform/ui/inspect.h"
#include "platform/ui/text_measurer.h"
#include "watchapp/pellory_watch_app.h"
#include "watchapp/watch_screen.h"

namespace pellory::watchapp::testing {

// "T1+ T2@2025-03-06 G1{2025-03-04,2025-03-05}": tasks (T, "+" when done, "@day" when not planned for
// 5 March) and goals (G, the days they are done on), titled "Task T1", "Goal G1"; colours "Color-1" …
// by position.
inline daymodel::WidgetSharable snapshotOf(const std::string& description,
                                           daymodel::WidgetSharable::Settings settings = {}) {
  daymodel::WidgetSharable snapshot;
  snapshot.settings = settings;
  std::istringstream words(description);
  std::string word;
  for (int position = 1; words >> word; ++position) {
    const std::string color = "Color-" + std::to_string(position % 9 + 1);
    if (word[0] == 'T') {
      std::string day = "2025-03-05";
      if (auto at = word.find('@'); at != std::string::npos) {
        day = word.substr(at + 1);
        word.resize(at);
      }
      const bool done = word.ends_with('+');
      if (done) word.pop_back();
      snapshot.tasks.push_back({"Task " + word, color, day, done, word});
    } else {
      daymodel::WidgetSharable::Goal goal;
      const auto brace = word.find('{');
      goal.objectIDString = word.substr(0, brace);
      goal.title = "Goal " + goal.objectIDString;
      goal.color = color;
      if (brace != std::string::npos) {
        std::istringstream days(word.substr(brace + 1, word.size() - brace - 2));
        for (std::string day; std::getline(days, day, ',');) goal.doneDays.set(day, true);
      }
      snapshot.goals.push_back(std::move(goal));
    }
  }
  return snapshot;
}

// Voice capture as the flow sees it, scripted: the permission answer, the start outcome, and a log of the
// microphone going on and off (when `log` is set).
struct ScriptedStreamer : AudioStreaming {
  bool permission = true;
  std::optional<StartError> startError;
  bool running = false;
  std::vector<std::string>* log = nullptr;

  runloop::Task<bool> requestMicPermission() override { co_return permission; }
  std::optional<StartError> start() override {
    if (startError) return startError;
    if (!running && log) log->push_back("mic on");
    running = true;
    return std::nullopt;
  }
  void stop() override {
    if (running && log) log->push_back("mic off");
    running = false;
  }
  bool isRunning() const override { return running; }
};

struct TestWatchApp {
  runloop::ManualClock clock;
  runloop::TaskQueue main{clock};
  link::InProcessPair pair{clock};
  link::RecordingDelegate phone;
  std::shared_ptr<calendar::FixedWallClock> wall =
      std::make_shared<calendar::FixedWallClock>(daymodel::testing::march5());
  std::shared_ptr<storage::InMemoryKeyValueSuite> suite = std::make_shared<storage::InMemoryKeyValueSuite>();
  std::shared_ptr<haptics::HostHapticEngine> haptics = std::make_shared<haptics::HostHapticEngine>();
  std::vector<std::string> sent;  // the actions the store handed to the session
  std::shared_ptr<ScriptedStreamer> streamer = std::make_shared<ScriptedStreamer>();  // every screen's
  std::vector<std::string> console;  // the creation flow's console lines
  std::shared_ptr<WatchSession> session;
  std::shared_ptr<WatchDataStore> store;
  std::unique_ptr<PelloryWatchApp> app;
  ui::FixedAdvanceTextMeasurer measurer;
  std::unique_ptr<WatchScreen> screen;

  // Launches the app on the cached snapshot; the phone end is activated, the watch's by the app.
  explicit TestWatchApp(const daymodel::WidgetSharable& cached, std::string language = "en") {
    // Thrown rather than expected, so that a fuzzer may launch it too.
    const std::string json = daymodel::encodeWidgetSharable(cached);
    if (const auto readable = daymodel::decodeWidgetSharable(json); !readable)
      throw std::logic_error("the cached snapshot does not read back: " + readable.error().message);
    if (!suite->write(daymodel::kWidgetSharableDataKey, storage::StoredValue::data(json)))
      throw std::logic_error("the cached snapshot cannot be stored");
    store = WatchDataStore::create(
        {&main,
         calendar::DeviceCalendar({"UTC", "en_US", "gregorian"}, wall),
         [this](const std::string&) -> base::Result<std::shared_ptr<storage::KeyValueSuite>> {
           return std::shared_ptr<storage::KeyValueSuite>(suite);
         },
         {},
         [this](const PendingTick& tick) {
           sent.push_back(describe(tick));
           session->sendAction(tick.action, tick.objectID, tick.dayKey, tick.identity);
         }});
    session = WatchSession::create({&main, &pair.watch(), store.get(), [] { return std::string("en_US"); }});
    pair.phone().setDelegate(&phone);
    pair.phone().activate();
    app = std::make_unique<PelloryWatchApp>(PelloryWatchApp::Platform{
        &main, &pair.watch(), session, store, haptics,
        [this] { return std::static_pointer_cast<AudioStreaming>(streamer); },
        [language](std::string_view key) { return resources()->localized(std::string(key), {language}); },
        [this](const std::string& line) { console.push_back(line); }});
    clock.settle();
    screen = std::make_unique<WatchScreen>(
        app->scene(),
        WatchScreen::Options{.locale = language, .preferredLanguages = {language}, .resources = resources()},
        measurer);
  }
  // The app goes first (an open creation screen closes); then its requests still waiting for the phone
  // run into their time limits, so that none is left suspended.
  ~TestWatchApp() {
    app.reset();
    clock.advance(std::chrono::minutes(1));
  }

  static std::shared_ptr<const resources::ResourceBundle> resources() {
    static const auto bundle = std::make_shared<const resources::ResourceBundle>(
        resources::ResourceBundle::load(resources::defaultResourcesRoot(), "PelloryWatch").value());
    return bundle;
  }

  const ui::LayoutRecord& layout() { return screen->layout(); }
  bool shows(const std::string& text) { return !ui::findByText(layout(), text).empty(); }
  // The phone's messages that carry an action, in order.
  std::vector<std::string> phoneMessages() const {
    std::vector<std::string> lines;
    for (const auto& line : phone.lines()) {
      if (line.find("\"action\"") != std::string::npos) lines.push_back(line);
    }
    return lines;
  }
};

}  // namespace pellory::watchapp::testing
