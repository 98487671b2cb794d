#include "watchapp/watch_data_store.h"

#include <gtest/gtest.h>

#include "daymodel/snapshot_json.h"
#include "platform/calendar/fixed_wall_clock.h"
#include "platform/link/in_process_pair.h"
#include "platform/link/recording_delegate.h"
#include "platform/storage/memory_key_value_suite.h"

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
};

// The watch's store on a real WatchSession over an in-process link to a recording phone, in virtual
// time. Everything that happens lands in one log of lines "<seconds>s <what>", but for the snapshots that
// did not come: this phone answers no snapshot request, and those land in `missed`.
struct WatchDataStoreTest : ::testing::Test {
  runloop::ManualClock clock;
  runloop::TaskQueue main{clock};
  link::InProcessPair pair{clock};
  link::RecordingDelegate phone;
  TestSuite storage;
  Lines log, missed;
  std::shared_ptr<WatchSession> session;
  std::shared_ptr<WatchDataStore> store;
  runloop::Subscription watching;
  runloop::MonoTime start = clock.now();

  ~WatchDataStoreTest() override { pair.watch().setDelegate(nullptr); }

  void launch() {
    log.clear();
    WatchDataStore::Environment environment{
        &main,
        calendar::DeviceCalendar({"UTC", "en_US", "gregorian"},
                                 std::make_shared<calendar::FixedWallClock>(kNow)),
        storage.opener(), [this] { note("complications reloaded"); },
        [this](wire::Action action, const std::string& id, const std::optional<std::string>& key) {
          note(std::string(wire::text(action)) + " " + id + (key ? " " + *key : ""));
          session->sendAction(action, id, key);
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
    session = WatchSession::create({&main, &pair.watch(), store.get(), [] { return std::string("en_US"); }});
    session->onDeliveryRoute = [this](const WatchSession::Route& route) {
      log.back() += " " + describe(route);
    };
    pair.watch().setDelegate(session.get());
    pair.phone().setDelegate(&phone);
    pair.phone().activate();
    pair.watch().activate();
    clock.settle();
    start = clock.now();
  }
  void note(const std::string& what) {
    const auto tenths = (clock.now() - start) / 100ms;
    log.push_back(std::to_string(tenths / 10) + "." + std::to_string(tenths % 10) + "s " + what);
  }
  void at(runloop::Duration when, std::function<void()> what) {
    main.postAfter(when - (clock.now() - start), std::move(what));
  }
  void phoneSends(runloop::Duration when, daymodel::WidgetSharable snapshot) {
    at(when, [this, snapshot] { store->applyPayload(snapshot); });
  }
};

TEST_F(WatchDataStoreTest, ASnapshotDuringTheQuietPeriodIsParkedAndShownWhenItEnds) {
  storage.cache(snapshotOf({}, {goal("G1")}));
  launch();
  at(0s, [this] { store->toggleGoal("G1", kNow); });
  phoneSends(1s, snapshotOf({task("T9")}, {goal("G1", {{"2025-03-05", true}})}));
  clock.advance(4900ms);
  EXPECT_EQ(summary(store->sharable()), "G1:x") << "the parked snapshot waits";
  clock.advance(10s);
  EXPECT_EQ(log,
            (Lines{"0.0s shown G1:x", "0.5s toggleGoalDay G1 2025-03-05 interactiveMessage",
                   "1.0s snapshotParked", "5.0s lockReleased parked snapshot shown", "5.0s shown T9:- G1:x",
                   "5.0s snapshotTakenOver parked", "5.0s complications reloaded"}));
  EXPECT_EQ(storage.cached(), "T9:- G1:x");
  EXPECT_EQ(phone.lines().back(),
            "message {\"action\": \"toggleGoalDay\", \"dayKey\": \"2025-03-05\", \"objectID\": \"G1\"}");
}

TEST_F(WatchDataStoreTest, OfTwoSnapshotsInOneQuietPeriodOnlyTheSecondIsTakenOver) {
  storage.cache(snapshotOf({task("T1")}, {}));
  launch();
  at(0s, [this] { store->toggleTask("T1"); });
  phoneSends(1s, snapshotOf({task("T2")}, {}));
  phoneSends(2s, snapshotOf({task("T3")}, {}));
  clock.advance(10s);
  EXPECT_EQ(log, (Lines{"0.0s shown T1:x", "0.5s toggleTask T1 interactiveMessage", "1.0s snapshotParked",
                        "2.0s snapshotParked", "5.0s lockReleased parked snapshot shown", "5.0s shown T3:-",
                        "5.0s snapshotTakenOver parked", "5.0s complications reloaded"}));
}

TEST_F(WatchDataStoreTest, EachTickRestartsTheQuietPeriodAndSendsItsOwnMessage) {
  storage.cache(snapshotOf({task("T1")}, {goal("G1")}));
  launch();
  at(0s, [this] { store->toggleGoal("G1", kNow); });
  at(3s, [this] { store->toggleGoal("G1", kNow); });
  at(6s, [this] { store->toggleTask("T1"); });
  clock.advance(20s);
  EXPECT_EQ(log, (Lines{"0.0s shown T1:- G1:x", "0.5s toggleGoalDay G1 2025-03-05 interactiveMessage",
                        "3.0s shown T1:- G1:-", "3.5s toggleGoalDay G1 2025-03-05 interactiveMessage",
                        "6.0s shown T1:x G1:-", "6.5s toggleTask T1 interactiveMessage",
                        "11.0s lockReleased nothing parked"}))
      << "a quiet period with nothing parked reloads no complication";
  EXPECT_FALSE(store->pushLocked());
  EXPECT_EQ(storage.cached(), "T1:x G1:-") << "the ticked state stays in the cache";
}

TEST_F(WatchDataStoreTest, TicksStillWaitingWhenTheAppEndsAreSentThenAndOnlyThen) {
  storage.cache(snapshotOf({task("T1")}, {goal("G1")}));
  launch();
  at(0s, [this] { store->toggleTask("T1"); });
  at(100ms, [this] { store->toggleGoal("G1", kNow); });
  at(200ms, [this] { store->sendWaitingTicksNow(); });
  at(300ms, [this] { store->toggleTask("T1"); });
  clock.advance(2s);
  EXPECT_EQ(log,
            (Lines{"0.0s shown T1:x G1:?", "0.1s shown T1:x G1:x", "0.2s toggleTask T1 interactiveMessage",
                   "0.2s toggleGoalDay G1 2025-03-05 interactiveMessage", "0.3s shown T1:- G1:x",
                   "0.8s toggleTask T1 interactiveMessage"}))
      << "the ticks sent early are not sent again when their half second is over";
}

TEST_F(WatchDataStoreTest, AfterTheQuietPeriodASnapshotIsTakenOverAtOnce) {
  launch();
  phoneSends(1s, snapshotOf({task("T2")}, {}));
  clock.advance(2s);
  EXPECT_EQ(log, (Lines{"1.0s shown T2:-", "1.0s snapshotTakenOver phone", "1.0s complications reloaded"}));
  EXPECT_EQ(storage.cached(), "T2:-");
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
  storage.cache(snapshotOf({task("T1")}, {}));
  launch();
  pair.setReachable(false);
  clock.settle();
  log.clear();
  at(0s, [this] { store->toggleTask("T1"); });
  clock.advance(1s);
  EXPECT_EQ(log, (Lines{"0.0s shown T1:x", "0.5s toggleTask T1 userInfo (phone not reachable)"}));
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
    storage.cache(snapshotOf({}, {goal("G0"), goal("G1", {{"2025-03-04", true}}), goal("G1")}));
    launch();
    for (int i = 0; i < c.ticks; ++i) store->toggleGoal("G1", c.day);
    ASSERT_EQ(store->sharable().goals.size(), 3u) << summary(store->sharable());
    const std::string json = daymodel::encodeCombinedGoal(store->sharable().goals[1]);
    EXPECT_NE(json.find("\"doneDays\":" + c.doneDays), std::string::npos) << json;
    EXPECT_TRUE(store->sharable().goals[0].doneDays.empty()) << "only the first goal with the id changes";
    EXPECT_TRUE(store->sharable().goals[2].doneDays.empty()) << "only the first goal with the id changes";
  }
}

TEST_F(WatchDataStoreTest, ATickOfAnUnknownItemDoesNothingAtAll) {
  storage.cache(snapshotOf({task("T1")}, {goal("G1")}));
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
  storage.cache(snapshotOf({task("T1")}, {}));
  launch();
  storage.suite->setFailing(true);
  store->toggleTask("T1");
  clock.advance(1s);
  ASSERT_EQ(log.size(), 3u);
  EXPECT_EQ(log[0], "0.0s shown T1:x");
  EXPECT_EQ(log[1].rfind("0.0s cacheWriteFailed ", 0), 0u) << log[1];
  EXPECT_EQ(log[2], "0.5s toggleTask T1 interactiveMessage");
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
    storage.cache(s);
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
