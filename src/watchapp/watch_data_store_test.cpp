#include "watchapp/watch_data_store.h"

#include <gtest/gtest.h>

#include "daymodel/snapshot_json.h"
#include "platform/base/test_folder.h"
#include "platform/calendar/fixed_wall_clock.h"
#include "platform/link/in_process_pair.h"
#include "platform/link/recording_delegate.h"
#include "platform/storage/memory_key_value_suite.h"
#include "wire/message_vocabulary.h"

namespace pellory::watchapp {
namespace {

using namespace std::chrono_literals;
using Lines = std::vector<std::string>;

// Wednesday 5 March 2025, 09:30 UTC.
const calendar::Instant kNow = std::chrono::sys_days{std::chrono::year{2025} / 3 / 5} + 9h + 30min;

daymodel::WidgetSharable::Task task(std::string id, bool done = false) {
  return {"Task " + id, "Color-3", "2025-03-05", done, std::move(id)};
}

daymodel::WidgetSharable::Goal goal(std::string id, std::vector<std::pair<std::string, bool>> doneDays = {}) {
  daymodel::WidgetSharable::Goal g;
  g.title = "Goal " + id;
  g.color = "Color-5";
  g.objectIDString = std::move(id);
  for (const auto& [key, done] : doneDays) g.doneDays.set(key, done);
  return g;
}

daymodel::WidgetSharable snapshotOf(std::vector<daymodel::WidgetSharable::Task> tasks,
                                    std::vector<daymodel::WidgetSharable::Goal> goals) {
  daymodel::WidgetSharable s;
  s.tasks = std::move(tasks);
  s.goals = std::move(goals);
  return s;
}

// "T1:x G1:-": each task's isDone and each goal's entry for 5 March ("x" done, "-" not, "?" absent).
std::string summary(const daymodel::WidgetSharable& s) {
  std::string out;
  for (const auto& t : s.tasks) out += (out.empty() ? "" : " ") + t.objectIDString + (t.isDone ? ":x" : ":-");
  for (const auto& g : s.goals) {
    const auto done = g.doneDays.find("2025-03-05");
    out += (out.empty() ? "" : " ") + g.objectIDString + (done ? (*done ? ":x" : ":-") : ":?");
  }
  return out;
}

// A suite opener over one in-memory suite that can also refuse to open.
struct TestSuite {
  std::shared_ptr<storage::InMemoryKeyValueSuite> suite = std::make_shared<storage::InMemoryKeyValueSuite>();
  bool opens = true;
  WatchDataStore::SuiteOpener opener() {
    return [this](const std::string&) -> base::Result<std::shared_ptr<storage::KeyValueSuite>> {
      if (!opens) return base::Error{"the suite cannot be opened"};
      return std::shared_ptr<storage::KeyValueSuite>(suite);
    };
  }
  void cache(const daymodel::WidgetSharable& s) {
    const std::string json = daymodel::encodeWidgetSharable(s);
    const auto readable = daymodel::decodeWidgetSharable(json);
    ASSERT_TRUE(readable) << "the cached snapshot does not read back: " << readable.error().message;
    ASSERT_TRUE(suite->write(daymodel::kWidgetSharableDataKey, storage::StoredValue::data(json)));
  }
  std::string cached() const {
    auto value = suite->read(daymodel::kWidgetSharableDataKey);
    if (!value || !*value) return "nothing";
    const auto snapshot = daymodel::decodeWidgetSharable((*value)->bytes);
    return snapshot ? summary(*snapshot) : "unreadable: " + snapshot.error().message;
  }
  // "toggleTask T1, toggleGoalDay G1 2025-03-05 (delivered)": the ticks stored beside the cache.
  std::string pending() const {
    auto value = suite->read(WatchDataStore::kPendingTicksKey);
    if (!value || !*value) return "nothing";
    auto ticks = decodePendingTicks((*value)->bytes);
    if (!ticks) return "unreadable: " + ticks.error().message;
    std::string out = ticks->empty() ? "none" : "";
    for (const PendingTick& tick : *ticks)
      out += (out.empty() ? "" : ", ") + describe(tick) + (tick.delivered ? " (delivered)" : "");
    return out;
  }
};

// A phone that keeps its own snapshot: it flips what each tick names (the link hands it each identity
// once) and sends its snapshot after each tick, when the watch has caught up after coming back, and when
// it is asked.
struct TwinPhone : link::SessionDelegate {
  link::Session* link = nullptr;
  daymodel::WidgetSharable snapshot;
  calendar::DeviceCalendar calendar{{"UTC", "en_US", "gregorian"},
                                    std::make_shared<calendar::FixedWallClock>(kNow)};
  int ticksApplied = 0;
  bool pushesAfterEachTick = true;

  link::Dictionary payload() const {
    return {{wire::key::widgetSharablePayload, link::Data{daymodel::encodeWidgetSharable(snapshot)}}};
  }
  void push() {
    EXPECT_FALSE(link->updateApplicationContext(payload()));
    if (link->isReachable()) link->sendMessage(payload(), nullptr, [](const link::LinkError&) {});
  }
  base::Status take(const link::Dictionary& message) {
    const auto* action = link::valueAt<std::string>(message, wire::key::action);
    const auto* objectID = link::valueAt<std::string>(message, wire::key::objectID);
    const auto* dayKey = link::valueAt<std::string>(message, wire::key::dayKey);
    EXPECT_TRUE(action && objectID) << link::describe(message);
    if (!action || !objectID) return {};
    PendingTick tick{"", *wire::actionNamed(*action), *objectID, std::nullopt, false};
    if (dayKey) tick.dayKey = *dayKey;
    ticksApplied += flip(snapshot, tick, calendar) ? 1 : 0;
    if (pushesAfterEachTick) push();
    return {};
  }
  base::Status didReceiveIdentifiedMessage(const link::Dictionary& m, const link::Identity&) override {
    return take(m);
  }
  base::Status didReceiveIdentifiedUserInfo(const link::Dictionary& m, const link::Identity&) override {
    return take(m);
  }
  void didReceiveMessageWithReply(const link::Dictionary&, link::MessageResponder reply) override {
    reply(payload());
  }
  void peerDidCatchUp() override { push(); }
};

// The watch's store on a real WatchSession over an in-process link (kept in a folder, as on the watch) to a
// recording phone, or to a twin phone, in virtual time. Everything that happens lands in one log of lines
// "<seconds>s <what>", but for the snapshots that did not come: the recording phone answers no snapshot
// request, and those land in `missed`.
struct WatchDataStoreTest : ::testing::Test {
  runloop::ManualClock clock;
  std::unique_ptr<runloop::TaskQueue> main = std::make_unique<runloop::TaskQueue>(clock);
  base::TestFolder folder;
  link::InProcessPair pair{clock, folder.path()};
  link::RecordingDelegate phone;
  TwinPhone twin;
  link::SessionDelegate* phoneSide = &phone;
  TestSuite storage;
  Lines log, missed;
  std::shared_ptr<WatchSession> session;
  std::shared_ptr<WatchDataStore> store;
  runloop::Subscription watching;
  runloop::MonoTime start = clock.now();
  calendar::CalendarSettings calendarSettings{"UTC", "en_US", "gregorian"};

  ~WatchDataStoreTest() override { pair.watch().setDelegate(nullptr); }

  // The twin phone answers, starting from this snapshot.
  void useTwinPhone(const daymodel::WidgetSharable& snapshot) {
    twin.link = &pair.phone();
    twin.snapshot = snapshot;
    phoneSide = &twin;
  }
  // Starts the app, or starts it again after it ended (as kill -9 ends it: kill()).
  void launch() {
    if (store) kill();
    log.clear();
    start = clock.now();
    WatchDataStore::Environment environment{
        main.get(),
        calendar::DeviceCalendar(calendarSettings, std::make_shared<calendar::FixedWallClock>(kNow)),
        storage.opener(), [this] { note("complications reloaded"); },
        [this](const PendingTick& tick) {
          note(describe(tick));
          session->sendAction(tick.action, tick.objectID, tick.dayKey, tick.identity);
        }};
    store = WatchDataStore::create(std::move(environment));
    store->onEvent = [this](const WatchDataStore::Event& e) {
      if (e.kind == WatchDataStore::Event::Kind::snapshotNotReceived) return missed.push_back(e.detail);
      note(WatchDataStore::text(e.kind) + std::string(e.detail.empty() ? "" : " " + e.detail));
    };
    watching = store->changes().subscribe([this](const ui::Animation& animation) {
      EXPECT_EQ(animation, WatchDataStore::changeAnimation());
      note("shown " + summary(store->sharable()));
    });
    session =
        WatchSession::create({main.get(), &pair.watch(), store.get(), [] { return std::string("en_US"); }});
    session->onDeliveryRoute = [this](const WatchSession::Route& route) {
      log.back() += " " + describe(route);
    };
    pair.watch().setDelegate(session.get());
    pair.phone().setDelegate(phoneSide);
    pair.phone().activate();
    pair.watch().activate();
    clock.settle();
    start = clock.now();
  }
  // The app's process ends at once: its main queue goes with every timer on it, and its link starts
  // again from what it stored.
  void kill() {
    pair.watch().setDelegate(nullptr);
    watching = {};
    session.reset();
    store.reset();
    main = std::make_unique<runloop::TaskQueue>(clock);
    pair.restart(link::Role::watch);
  }
  void note(const std::string& what) {
    const auto tenths = (clock.now() - start) / 100ms;
    log.push_back(std::to_string(tenths / 10) + "." + std::to_string(tenths % 10) + "s " + what);
  }
  void at(runloop::Duration when, std::function<void()> what) {
    main->postAfter(when - (clock.now() - start), std::move(what));
  }
  void phoneSends(runloop::Duration when, daymodel::WidgetSharable snapshot) {
    at(when, [this, snapshot] { store->applyPayload(snapshot); });
  }
};

TEST_F(WatchDataStoreTest, ASnapshotThatComesAfterThePhoneTookTheTickIsShownAtOnceAndHoldsIt) {
  ASSERT_NO_FATAL_FAILURE(storage.cache(snapshotOf({}, {goal("G1")})));
  launch();
  at(0s, [this] { store->toggleGoal("G1", kNow); });
  phoneSends(1s, snapshotOf({task("T9")}, {goal("G1", {{"2025-03-05", true}})}));
  clock.advance(2s);
  EXPECT_EQ(log, (Lines{"0.0s shown G1:x", "0.0s complications reloaded",
                        "0.5s toggleGoalDay G1 2025-03-05 interactiveMessage",
                        "0.5s tickDelivered toggleGoalDay G1 2025-03-05", "1.0s shown T9:- G1:x",
                        "1.0s snapshotTakenOver phone", "1.0s lockReleased", "1.0s complications reloaded"}));
  EXPECT_EQ(storage.cached(), "T9:- G1:x");
  EXPECT_EQ(storage.pending(), "none");
  EXPECT_EQ(phone.lines().back(),
            "message {\"action\": \"toggleGoalDay\", \"dayKey\": \"2025-03-05\", \"objectID\": \"G1\"}");
}

// A snapshot the phone built before it had the tick would undo it on screen: the tick stays on top of
// it (and of every one after) until the phone has taken it.
TEST_F(WatchDataStoreTest, ASnapshotFromBeforeThePhoneTookTheTickKeepsTheTickOnTop) {
  ASSERT_NO_FATAL_FAILURE(storage.cache(snapshotOf({task("T1")}, {})));
  launch();
  at(0s, [this] { store->toggleTask("T1"); });
  phoneSends(200ms, snapshotOf({task("T1"), task("T2")}, {}));
  phoneSends(1s, snapshotOf({task("T1", true), task("T2")}, {}));
  clock.advance(300ms);
  EXPECT_EQ(storage.cached(), "T1:x T2:-");
  EXPECT_EQ(storage.pending(), "toggleTask T1");
  clock.advance(2s);
  EXPECT_EQ(log, (Lines{"0.0s shown T1:x", "0.0s complications reloaded", "0.2s shown T1:x T2:-",
                        "0.2s snapshotTakenOver phone; 1 tick kept on top", "0.2s complications reloaded",
                        "0.5s toggleTask T1 interactiveMessage", "0.5s tickDelivered toggleTask T1",
                        "1.0s shown T1:x T2:-", "1.0s snapshotTakenOver phone", "1.0s lockReleased",
                        "1.0s complications reloaded"}));
  EXPECT_FALSE(store->pushLocked());
  EXPECT_EQ(storage.pending(), "none");
}

TEST_F(WatchDataStoreTest, EachTickSendsItsOwnMessageAndStaysPendingUntilASnapshotHoldsIt) {
  ASSERT_NO_FATAL_FAILURE(storage.cache(snapshotOf({task("T1")}, {goal("G1")})));
  launch();
  at(0s, [this] { store->toggleGoal("G1", kNow); });
  at(3s, [this] { store->toggleGoal("G1", kNow); });
  at(6s, [this] { store->toggleTask("T1"); });
  clock.advance(20s);
  EXPECT_EQ(log, (Lines{"0.0s shown T1:- G1:x", "0.0s complications reloaded",
                        "0.5s toggleGoalDay G1 2025-03-05 interactiveMessage",
                        "0.5s tickDelivered toggleGoalDay G1 2025-03-05", "3.0s shown T1:- G1:-",
                        "3.0s complications reloaded", "3.5s toggleGoalDay G1 2025-03-05 interactiveMessage",
                        "3.5s tickDelivered toggleGoalDay G1 2025-03-05", "6.0s shown T1:x G1:-",
                        "6.0s complications reloaded", "6.5s toggleTask T1 interactiveMessage",
                        "6.5s tickDelivered toggleTask T1"}));
  EXPECT_TRUE(store->pushLocked()) << "no snapshot has shown them back";
  EXPECT_EQ(storage.cached(), "T1:x G1:-") << "the ticked state stays in the cache";
  EXPECT_EQ(storage.pending(),
            "toggleGoalDay G1 2025-03-05 (delivered), toggleGoalDay G1 2025-03-05 (delivered), "
            "toggleTask T1 (delivered)");
}

TEST_F(WatchDataStoreTest, TicksStillWaitingWhenTheAppEndsAreSentThenAndOnlyThen) {
  ASSERT_NO_FATAL_FAILURE(storage.cache(snapshotOf({task("T1")}, {goal("G1")})));
  launch();
  at(0s, [this] { store->toggleTask("T1"); });
  at(100ms, [this] { store->toggleGoal("G1", kNow); });
  at(200ms, [this] { store->sendWaitingTicksNow(); });
  at(300ms, [this] { store->toggleTask("T1"); });
  clock.advance(2s);
  EXPECT_EQ(log, (Lines{"0.0s shown T1:x G1:?", "0.0s complications reloaded", "0.1s shown T1:x G1:x",
                        "0.1s complications reloaded", "0.2s toggleTask T1 interactiveMessage",
                        "0.2s toggleGoalDay G1 2025-03-05 interactiveMessage",
                        "0.2s tickDelivered toggleTask T1", "0.2s tickDelivered toggleGoalDay G1 2025-03-05",
                        "0.3s shown T1:- G1:x", "0.3s complications reloaded",
                        "0.8s toggleTask T1 interactiveMessage", "0.8s tickDelivered toggleTask T1"}))
      << "the ticks sent early are not sent again when their half second is over";
}

TEST_F(WatchDataStoreTest, WithNoTickPendingASnapshotIsTakenOverAtOnce) {
  launch();
  phoneSends(1s, snapshotOf({task("T2")}, {}));
  clock.advance(2s);
  EXPECT_EQ(log, (Lines{"1.0s shown T2:-", "1.0s snapshotTakenOver phone", "1.0s complications reloaded"}));
  EXPECT_EQ(storage.cached(), "T2:-");
}

// The tick was shown and cached, but waited for its half second in memory only: an app that ended
// within it never sent it, and the next snapshot undid it.
TEST_F(WatchDataStoreTest, ATickIsStoredWithTheCacheBeforeItIsShown) {
  ASSERT_NO_FATAL_FAILURE(storage.cache(snapshotOf({task("T1")}, {goal("G1")})));
  launch();
  Lines seen;
  const runloop::Subscription checking = store->changes().subscribe(
      [&](const ui::Animation&) { seen.push_back(storage.cached() + " / " + storage.pending()); });
  store->toggleGoal("G1", kNow);
  EXPECT_EQ(seen, Lines{"T1:- G1:x / toggleGoalDay G1 2025-03-05"});
}

TEST_F(WatchDataStoreTest, ATickWhoseAppEndedWithinItsHalfSecondReachesThePhoneOnceAtTheNextLaunch) {
  useTwinPhone(snapshotOf({task("T1")}, {}));
  ASSERT_NO_FATAL_FAILURE(storage.cache(twin.snapshot));
  launch();
  at(0s, [this] { store->toggleTask("T1"); });
  clock.advance(200ms);
  kill();
  clock.advance(1s);
  EXPECT_EQ(twin.ticksApplied, 0) << "nothing of the app that ended runs";
  launch();
  clock.advance(1s);
  EXPECT_EQ(twin.ticksApplied, 1);
  EXPECT_EQ(summary(twin.snapshot), "T1:x");
  EXPECT_EQ(summary(store->sharable()), "T1:x");
  EXPECT_FALSE(store->pushLocked());
  launch();
  clock.advance(1s);
  EXPECT_EQ(twin.ticksApplied, 1) << "sent again only until the phone had it";
}

TEST_F(WatchDataStoreTest, ATickThePhoneTookJustBeforeTheAppEndedIsSentAgainAndAppliedOnce) {
  useTwinPhone(snapshotOf({task("T1")}, {}));
  ASSERT_NO_FATAL_FAILURE(storage.cache(twin.snapshot));
  launch();
  pair.setDelay(10ms);
  at(0s, [this] { store->toggleTask("T1"); });
  clock.advance(515ms);  // sent at 0.5 s and applied at 0.51 s; the phone's confirmation is on its way
  ASSERT_EQ(twin.ticksApplied, 1);
  launch();
  clock.advance(1s);
  EXPECT_NE(std::find(log.begin(), log.end(), "0.0s ticksSentAgain 1 tick"), log.end())
      << ::testing::PrintToString(log);
  EXPECT_EQ(twin.ticksApplied, 1);
  EXPECT_EQ(summary(store->sharable()), "T1:x");
  EXPECT_FALSE(store->pushLocked());
}

// A tick made while the phone was away was undone on screen at the next launch (activation took over
// the older application context); ticked again, the phone ended opposite to what the watch showed.
TEST_F(WatchDataStoreTest, ATickMadeWithThePhoneAwayOutlivesARelaunchAndThePhoneEndsAsTheWatchShowed) {
  useTwinPhone(snapshotOf({task("T1")}, {}));
  ASSERT_NO_FATAL_FAILURE(storage.cache(twin.snapshot));
  launch();
  twin.push();  // the application context the watch keeps
  pair.setReachable(false);
  clock.settle();
  store->toggleTask("T1");
  clock.advance(1s);
  launch();
  EXPECT_EQ(summary(store->sharable()), "T1:x") << "a relaunch changes nothing";
  EXPECT_EQ(log.front(), "0.0s storedContextSetAside 1 tick pending") << ::testing::PrintToString(log);
  store->toggleTask("T1");  // taken back
  clock.advance(1s);
  launch();
  const std::string shown = summary(store->sharable());
  EXPECT_EQ(shown, "T1:-");
  pair.setReachable(true);
  clock.advance(1s);
  EXPECT_EQ(twin.ticksApplied, 2);
  EXPECT_EQ(summary(twin.snapshot), shown) << "the phone ends as the watch showed";
  EXPECT_EQ(summary(store->sharable()), shown);
  EXPECT_FALSE(store->pushLocked());
}

// The phone took the tick, and the app ended before a snapshot of the phone's showed it: the context the
// link kept is older than the tick, and must not undo it at the next launch.
TEST_F(WatchDataStoreTest, AnOlderStoredContextDoesNotUndoATickThePhoneTookBeforeTheAppEnded) {
  useTwinPhone(snapshotOf({task("T1")}, {}));
  ASSERT_NO_FATAL_FAILURE(storage.cache(twin.snapshot));
  launch();
  twin.push();
  clock.settle();
  twin.pushesAfterEachTick = false;
  store->toggleTask("T1");
  clock.advance(1s);
  ASSERT_EQ(twin.ticksApplied, 1);
  ASSERT_EQ(storage.pending(), "toggleTask T1 (delivered)");
  pair.setReachable(false);
  launch();
  EXPECT_EQ(summary(store->sharable()), "T1:x");
  EXPECT_EQ(storage.cached(), "T1:x");
  pair.setReachable(true);
  clock.advance(1s);
  EXPECT_EQ(twin.ticksApplied, 1);
  EXPECT_EQ(summary(store->sharable()), "T1:x") << "the phone's reply holds it";
  EXPECT_FALSE(store->pushLocked());
}

// The complications read the cache, which a tick changes.
TEST_F(WatchDataStoreTest, ALocalTickReloadsTheComplications) {
  ASSERT_NO_FATAL_FAILURE(storage.cache(snapshotOf({task("T1")}, {})));
  launch();
  store->toggleTask("T1");
  EXPECT_EQ(log, (Lines{"0.0s shown T1:x", "0.0s complications reloaded"}));
}

TEST_F(WatchDataStoreTest, ASnapshotThatDoesNotComeIsReportedWithTheAgeOfTheOneShownWhichTheCacheKeeps) {
  launch();
  const std::string why = "the phone's reply failed: messageReplyFailed (7011)";
  EXPECT_EQ(missed, Lines{why + "; no snapshot has come from the phone yet"});
  phoneSends(1s, snapshotOf({task("T2")}, {}));
  at(2s, [this] { store->toggleTask("T2"); });  // a tick does not make the snapshot newer
  clock.advance(10s);
  ASSERT_EQ(store->receivedAt(), kNow);
  launch();
  EXPECT_EQ(store->receivedAt(), kNow) << "kept beside the cache";
  EXPECT_EQ(summary(store->sharable()), "T2:x");
  EXPECT_EQ(missed.back(), why + "; showing the snapshot received at 2025-03-05T09:30:00Z");
}

TEST_F(WatchDataStoreTest, WithThePhoneAwayATickIsQueuedForTransfer) {
  ASSERT_NO_FATAL_FAILURE(storage.cache(snapshotOf({task("T1")}, {})));
  launch();
  pair.setReachable(false);
  clock.settle();
  log.clear();
  at(0s, [this] { store->toggleTask("T1"); });
  clock.advance(1s);
  EXPECT_EQ(log, (Lines{"0.0s shown T1:x", "0.0s complications reloaded",
                        "0.5s toggleTask T1 userInfo (phone not reachable)"}));
  EXPECT_EQ(pair.watch().outstandingUserInfoTransfers(), 1u);
}

TEST_F(WatchDataStoreTest, AGoalTickWritesTheKeyOfTheRowsDayAndKeepsItWhenUnticked) {
  struct Case {
    const char* name;
    calendar::Instant day;
    int ticks;
    std::string doneDays;  // after the ticks
  };
  const std::vector<Case> cases = {
      {"today", kNow, 1, R"({"2025-03-04":true,"2025-03-05":true})"},
      {"tomorrow", kNow + 24h, 1, R"({"2025-03-04":true,"2025-03-06":true})"},
      {"yesterday un-ticked keeps its key", kNow - 24h, 1, R"({"2025-03-04":false})"},
      {"ticked twice", kNow, 2, R"({"2025-03-04":true,"2025-03-05":false})"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_NO_FATAL_FAILURE(
        storage.cache(snapshotOf({}, {goal("G0"), goal("G1", {{"2025-03-04", true}}), goal("G1")})));
    launch();
    for (int i = 0; i < c.ticks; ++i) store->toggleGoal("G1", c.day);
    ASSERT_EQ(store->sharable().goals.size(), 3u) << summary(store->sharable());
    const std::string json = daymodel::encodeCombinedGoal(store->sharable().goals[1]);
    EXPECT_NE(json.find("\"doneDays\":" + c.doneDays), std::string::npos) << json;
    EXPECT_TRUE(store->sharable().goals[0].doneDays.empty()) << "only the first goal with the id changes";
    EXPECT_TRUE(store->sharable().goals[2].doneDays.empty()) << "only the first goal with the id changes";
  }
}

// Ticked while the watch read Latin digits, the day is the same day under Arabic ones: shown done, and
// an untick changes both spellings (the Latin one would otherwise keep it done) and tells the phone the
// key this watch now writes; kept on top of a snapshot the phone sent before it took the tick, it
// changes the Latin spelling there too.
TEST_F(WatchDataStoreTest, AnUntickUnderArabicDigitsOfADayTickedUnderLatinOnesStaysUnticked) {
  const daymodel::WidgetSharable latin =
      snapshotOf({}, {goal("G1", {{"2025-03-04", true}, {"2025-03-05", true}})});
  ASSERT_NO_FATAL_FAILURE(storage.cache(latin));
  calendarSettings = {"UTC", "ar_EG", ""};
  launch();
  const auto doneToday = [&] {
    return daymodel::isDoneOn(store->sharable().goals[0], kNow, store->calendar());
  };
  EXPECT_TRUE(doneToday());
  store->toggleGoal("G1", kNow);
  phoneSends(200ms, latin);
  clock.advance(300ms);
  EXPECT_FALSE(doneToday()) << summary(store->sharable());
  clock.advance(700ms);
  EXPECT_FALSE(doneToday());
  EXPECT_NE(log.back().find("toggleGoalDay G1 ٢٠٢٥-٠٣-٠٥"), std::string::npos) << log.back();
  const std::string json = daymodel::encodeCombinedGoal(store->sharable().goals[0]);
  EXPECT_NE(json.find(R"("doneDays":{"2025-03-04":true,"2025-03-05":false,"٢٠٢٥-٠٣-٠٥":false})"),
            std::string::npos)
      << json;
}

TEST_F(WatchDataStoreTest, ATickOfAnUnknownItemDoesNothingAtAll) {
  ASSERT_NO_FATAL_FAILURE(storage.cache(snapshotOf({task("T1")}, {goal("G1")})));
  launch();
  store->toggleTask("G1");
  store->toggleGoal("T1", kNow);
  store->toggleTask("t1");
  clock.advance(10s);
  EXPECT_TRUE(log.empty()) << log.front();
  EXPECT_FALSE(store->pushLocked());
}

TEST_F(WatchDataStoreTest, ACacheThatCannotBeReadStartsFromTheEmptySnapshot) {
  struct Case {
    const char* name;
    std::function<void(TestSuite&)> prepare;
  };
  const std::vector<Case> cases = {
      {"first launch: nothing cached", [](TestSuite&) {}},
      {"the suite does not open", [](TestSuite& s) { s.opens = false; }},
      {"text instead of bytes",
       [](TestSuite& s) {
         ASSERT_TRUE(s.suite->write(daymodel::kWidgetSharableDataKey,
                                    storage::StoredValue::text(R"({"tasks":[],"goals":[]})")));
       }},
      {"bytes that do not decode",
       [](TestSuite& s) {
         ASSERT_TRUE(
             s.suite->write(daymodel::kWidgetSharableDataKey, storage::StoredValue::data("{\"tasks\":3}")));
       }},
      {"the suite fails to read", [](TestSuite& s) { s.suite->setFailing(true); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    storage = TestSuite{};
    c.prepare(storage);
    launch();
    EXPECT_EQ(daymodel::encodeWidgetSharable(store->sharable()),
              daymodel::encodeWidgetSharable(daymodel::WidgetSharable::empty()));
    EXPECT_TRUE(store->sharable().settings.completedToBottom);
  }
}

TEST_F(WatchDataStoreTest, AFailedCacheWriteIsReportedAndTheTickGoesOnInMemory) {
  ASSERT_NO_FATAL_FAILURE(storage.cache(snapshotOf({task("T1")}, {})));
  launch();
  storage.suite->setFailing(true);
  store->toggleTask("T1");
  clock.advance(1s);
  ASSERT_EQ(log.size(), 6u) << ::testing::PrintToString(log);
  EXPECT_EQ(log[0].rfind("0.0s cacheWriteFailed ", 0), 0u) << log[0];
  EXPECT_EQ(log[1], "0.0s shown T1:x");
  EXPECT_EQ(log[2], "0.0s complications reloaded");
  EXPECT_EQ(log[3], "0.5s toggleTask T1 interactiveMessage");
  EXPECT_EQ(log[4].rfind("0.5s cacheWriteFailed ", 0), 0u) << log[4];
  EXPECT_EQ(log[5], "0.5s tickDelivered toggleTask T1");
}

TEST(PendingTicks, ReadBackAsWrittenAndAnythingElseIsRefusedWhole) {
  const std::vector<PendingTick> ticks = {{"w:1", wire::Action::toggleTask, "T\"1", std::nullopt, true},
                                          {"w:2", wire::Action::toggleGoalDay, "G1", "2025-03-05", false}};
  EXPECT_EQ(decodePendingTicks(encodePendingTicks(ticks)).value(), ticks);
  EXPECT_TRUE(decodePendingTicks(encodePendingTicks({})).value().empty());
  const std::string good = R"({"identity":"w","action":"toggleTask","objectID":"T1","delivered":false})";
  for (const std::string& bad : std::vector<std::string>{
           std::string(R"({"ticks":{}})"),
           R"({"ticks":[)" + good +
               R"(,{"identity":"w","action":"toggleGoalDay","objectID":"G1","delivered":false}]})",
           R"({"ticks":[{"identity":"w","action":"aiAddAll","objectID":"T1","delivered":false}]})",
           R"({"ticks":[{"identity":"w","action":"toggleTask","objectID":"T1","delivered":0}]})",
           R"({"ticks":[{"action":"toggleTask","objectID":"T1","delivered":false}]})",
           std::string("[") + good + "]",
       }) {
    EXPECT_FALSE(decodePendingTicks(bad).ok()) << bad;
  }
}

TEST_F(WatchDataStoreTest, DayListsFollowTheSettingsForTheirDay) {
  struct Case {
    bool hideCompleted;
    bool completedToBottom;
    Lines today, tomorrow, yesterday;
  };
  // T1 is done; G1 is done yesterday and today, G2 tomorrow; T2 is planned for tomorrow.
  const std::vector<Case> cases = {
      {false, true, {"T3", "G2", "T1", "G1"}, {"T2", "G1", "G2"}, {"G2", "G1"}},
      {true, true, {"T3", "G2"}, {"T2", "G1"}, {"G2"}},
      {false, false, {"T1", "T3", "G1", "G2"}, {"T2", "G1", "G2"}, {"G1", "G2"}},
      {true, false, {"T3", "G2"}, {"T2", "G1"}, {"G2"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.hideCompleted) + std::to_string(c.completedToBottom));
    auto tomorrowTask = task("T2");
    tomorrowTask.completionDayString = "2025-03-06";
    daymodel::WidgetSharable s = snapshotOf(
        {task("T1", true), tomorrowTask, task("T3")},
        {goal("G1", {{"2025-03-04", true}, {"2025-03-05", true}}), goal("G2", {{"2025-03-06", true}})});
    s.settings = {c.completedToBottom, c.hideCompleted};
    ASSERT_NO_FATAL_FAILURE(storage.cache(s));
    launch();
    const auto ids = [](const daymodel::DayItems& items) {
      Lines out;
      for (const auto& item : items) out.push_back(item.id());
      return out;
    };
    const auto& shown = store->sharable();
    EXPECT_EQ(ids(store->arrangedItems(daymodel::dayItems(kNow, shown.tasks, shown.goals, store->calendar()),
                                       kNow)),
              c.today);
    EXPECT_EQ(ids(store->tomorrowItems()), c.tomorrow);
    EXPECT_EQ(ids(store->yesterdayItems()), c.yesterday);
  }
}

}  // namespace
}  // namespace pellory::watchapp
