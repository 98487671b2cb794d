#include "watchapp/watch_session.h"

#include <gtest/gtest.h>

#include <fstream>

#include "daymodel/snapshot_json.h"
#include "platform/base/test_folder.h"
#include "platform/link/in_process_pair.h"
#include "platform/link/recording_delegate.h"
#include "wire/message_vocabulary.h"

namespace pellory::watchapp {
namespace {

using namespace std::chrono_literals;
using link::Data;
using link::Dictionary;
using link::Role;
using wire::Action;
using wire::WatchAIResult;
namespace key = wire::key;

// The store's side of the link endpoint: logs each snapshot it is handed, and apart from them each one
// that did not come.
struct LoggingStore : SnapshotSink {
  std::vector<std::string>* log;
  std::vector<std::string> missed;
  void applyPayload(const daymodel::WidgetSharable& snapshot) override {
    log->push_back("snapshot " + (snapshot.tasks.empty() ? std::string("-") : snapshot.tasks.front().title));
  }
  void snapshotDidNotCome(const MissingSnapshot& missing) override {
    missed.push_back(missing.why + (missing.comesAsFile ? " (a file comes)" : ""));
  }
  void deliveryConfirmed(const std::string& identity) override { log->push_back("delivered " + identity); }
};

Data snapshotWithTask(const std::string& title) {
  daymodel::WidgetSharable snapshot;
  snapshot.tasks.push_back({title, "Color-1", "2025-03-05", false, "T1"});
  return Data{daymodel::encodeWidgetSharable(snapshot)};
}

const char* kItemJSON =
    R"({"id":"0b5c7e3a-1f2d-4c6b-9a8e-7d6c5b4a3f21","kind":"task","title":"Call mum","color":"Color-5",)"
    R"("priority":1,"goal":0,"goalPeriodicity":0,"completionDay":0})";

struct WatchSessionTest : ::testing::Test {
  runloop::ManualClock clock;
  runloop::TaskQueue main{clock};
  base::TestFolder folder;
  link::InProcessPair pair{clock, folder.path()};
  link::RecordingDelegate phone;
  std::vector<std::string> log;
  LoggingStore store;
  std::shared_ptr<WatchSession> session;
  runloop::MonoTime start = clock.now();
  // What the scripted phone answers, by action; no entry: the phone does not answer.
  std::map<std::string, Dictionary> answers;

  WatchSessionTest() {
    store.log = &log;
    session = WatchSession::create({&main, &pair.watch(), &store, [] { return std::string("de_DE"); }});
    session->onTranscript = [this](const std::string& text, bool isFinal) {
      log.push_back("transcript \"" + text + "\" final=" + (isFinal ? "true" : "false"));
    };
    session->onSpeechError = [this](const std::string& message) { log.push_back("speechError " + message); };
    phone.answer = [this](const Dictionary& m) -> std::optional<Dictionary> {
      const auto* action = link::valueAt<std::string>(m, key::action);
      EXPECT_TRUE(action) << "a message without an action: " << link::describe(m);
      auto found = action ? answers.find(*action) : answers.end();
      if (found == answers.end()) return std::nullopt;
      return found->second;
    };
    pair.watch().setDelegate(session.get());
    pair.phone().setDelegate(&phone);
    pair.phone().activate();
    clock.settle();
  }
  ~WatchSessionTest() override { pair.watch().setDelegate(nullptr); }

  void activateWatch() {
    pair.watch().activate();
    clock.settle();
  }
  std::string seconds() const {
    const auto tenths = (clock.now() - start) / 100ms;
    return "@" + std::to_string(tenths / 10) + "." + std::to_string(tenths % 10) + "s";
  }
  // The phone's log without its own activation and reachability lines.
  std::vector<std::string> phoneMessages() const {
    std::vector<std::string> lines;
    for (const auto& line : phone.lines()) {
      if (line.rfind("activated", 0) != 0 && line != "reachability") lines.push_back(line);
    }
    return lines;
  }
  template <class T>
  void run(runloop::Task<T> task, std::function<std::string(const T&)> show) {
    runloop::spawn<T>(std::move(task),
                      [this, show](T outcome) { log.push_back(show(outcome) + " " + seconds()); });
  }
  static std::string show(const WatchSession::Outcome<std::monostate>& outcome) {
    const auto* failure = std::get_if<WatchSession::Failure>(&outcome);
    return failure ? "failed " + describe(*failure) : "ready";
  }
  static std::string show(const WatchSession::Outcome<WatchAIResult>& outcome) {
    if (const auto* failure = std::get_if<WatchSession::Failure>(&outcome))
      return "failed " + describe(*failure);
    return "result " + wire::encodeWatchAIResult(std::get<WatchAIResult>(outcome));
  }
  void startSpeech() {
    run<WatchSession::Outcome<std::monostate>>(session->startSpeechSession(),
                                               [](const auto& o) { return show(o); });
  }
  void generate(std::string text) {
    run<WatchSession::Outcome<WatchAIResult>>(session->requestAIGenerate(std::move(text)),
                                              [](const auto& o) { return show(o); });
  }
};

TEST_F(WatchSessionTest, ActivationAppliesTheStoredContextThenAsksForASnapshot) {
  EXPECT_FALSE(pair.phone().updateApplicationContext(
      {{key::widgetSharablePayload, snapshotWithTask("from context")}}));
  answers[wire::text(Action::requestSharable)] = {
      {key::widgetSharablePayload, snapshotWithTask("from reply")}};
  activateWatch();  // the context arrives on connecting, then again from the store on activation
  EXPECT_EQ(phoneMessages(), (std::vector<std::string>{"message+reply {\"action\": \"requestSharable\"}"}));
  ASSERT_FALSE(log.empty()) << "no snapshot was taken; missed: " << ::testing::PrintToString(store.missed);
  EXPECT_EQ(log.back(), "snapshot from reply");
  EXPECT_NE(std::find(log.begin(), log.end(), "snapshot from context"), log.end());
}

TEST_F(WatchSessionTest, ASnapshotThatDoesNotComeIsToldToTheStoreAndOneSentAsAFileIsTaken) {
  const std::string request = wire::text(Action::requestSharable);
  const std::vector<std::pair<std::optional<Dictionary>, std::string>> replies = {
      {Dictionary{{key::error, "too large"}, {key::fileContent, key::widgetSharablePayload}},
       "the phone's reply holds no snapshot: too large (a file comes)"},
      {Dictionary{{key::widgetSharablePayload, Data{"{}"}}}, "the phone's reply holds no readable snapshot"},
      {std::nullopt, "the phone's reply failed: messageReplyFailed (7011)"},
  };
  activateWatch();
  for (const auto& [reply, why] : replies) {
    store.missed.clear();
    if (reply) answers[request] = *reply;
    if (!reply) answers.erase(request);
    session->requestSharable();
    clock.settle();
    EXPECT_EQ(store.missed, std::vector<std::string>{why});
  }
  log.clear();
  store.missed.clear();
  const std::filesystem::path file = folder.path() / "snapshot.json";
  const auto sendFile = [&](const std::string& content, const Dictionary& metadata) {
    std::ofstream(file, std::ios::binary) << content;
    EXPECT_FALSE(pair.phone().transferFile(file, metadata));
    clock.settle();
  };
  const Dictionary snapshotFile{{key::fileContent, key::widgetSharablePayload}};
  sendFile(snapshotWithTask("from a file").bytes, snapshotFile);
  sendFile(snapshotWithTask("unnamed file").bytes, {});
  sendFile("not a snapshot", snapshotFile);
  session->didRefuseFile(snapshotFile, {link::ErrorCode::insufficientSpace, "no room"});
  session->didRefuseFile({}, {link::ErrorCode::insufficientSpace, "no room"});
  clock.settle();
  EXPECT_EQ(log, std::vector<std::string>{"snapshot from a file"});
  EXPECT_EQ(store.missed, (std::vector<std::string>{
                              "the phone's snapshot file holds no readable snapshot",
                              "the phone's snapshot file could not be taken: insufficientSpace (7015): "
                              "no room"}));
}

TEST_F(WatchSessionTest, OneSnapshotRequestPerChangeToReachable) {
  activateWatch();
  pair.setReachable(false);
  clock.settle();
  session->requestSharable();  // unreachable: nothing is sent or queued
  pair.setReachable(true);
  clock.settle();
  const auto messages = phoneMessages();
  EXPECT_EQ(std::count(messages.begin(), messages.end(), "message+reply {\"action\": \"requestSharable\"}"),
            2)
      << "one on activation, one on becoming reachable";
  EXPECT_EQ(pair.watch().outstandingUserInfoTransfers(), 0u);
}

TEST_F(WatchSessionTest, IncomingMessagesUpdateTranscriptsOrSnapshots) {
  struct Case {
    Dictionary message;
    std::vector<std::string> effect;
  };
  const std::vector<Case> cases = {
      {{{key::action, wire::text(Action::transcript)},
        {key::transcript, "buy milk"},
        {key::isFinal, true},
        {key::widgetSharablePayload, snapshotWithTask("ignored")}},
       {"transcript \"buy milk\" final=true"}},
      {{{key::action, wire::text(Action::transcript)}, {key::transcript, "buy"}},
       {"transcript \"buy\" final=false"}},
      {{{key::action, wire::text(Action::transcript)}, {key::isFinal, "yes"}},
       {"transcript \"\" final=false"}},
      {{{key::action, wire::text(Action::toggleTask)},
        {key::widgetSharablePayload, snapshotWithTask("pushed")}},
       {"snapshot pushed"}},
      {{{key::action, "Transcript"}, {key::widgetSharablePayload, snapshotWithTask("unknown action")}},
       {"snapshot unknown action"}},
      {{{key::action, 7}, {key::widgetSharablePayload, snapshotWithTask("no action")}},
       {"snapshot no action"}},
      {{{key::widgetSharablePayload, "not binary"}}, {}},
      {{{key::widgetSharablePayload, Data{"{\"tasks\": 3}"}}}, {}},
      {{{"unrelated", true}}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(link::describe(c.message));
    log.clear();
    session->handleIncoming(c.message);
    EXPECT_TRUE(log.empty()) << "effects wait for the main queue";
    clock.settle();
    EXPECT_EQ(log, c.effect);
  }
}

TEST_F(WatchSessionTest, PhoneMessagesArriveByEveryTransportAlike) {
  activateWatch();
  log.clear();
  pair.phone().sendMessage({{key::action, wire::text(Action::transcript)}, {key::transcript, "a"}}, nullptr,
                           nullptr);
  EXPECT_FALSE(pair.phone().transferUserInfo({{key::widgetSharablePayload, snapshotWithTask("user info")}}));
  EXPECT_FALSE(
      pair.phone().updateApplicationContext({{key::widgetSharablePayload, snapshotWithTask("context")}}));
  clock.settle();
  EXPECT_EQ(log, (std::vector<std::string>{"transcript \"a\" final=false", "snapshot user info",
                                           "snapshot context"}));
}

TEST_F(WatchSessionTest, StartSpeechReadsTheReplyOrFailsInTime) {
  struct Case {
    const char* name;
    std::optional<Dictionary> reply;  // nullopt: the phone never answers
    std::function<void(link::InProcessPair&)> wire;
    std::vector<std::string> log;
  };
  const std::vector<Case> cases = {
      {"ready", Dictionary{{key::speechReady, true}}, {}, {"ready @0.0s"}},
      {"not ready", Dictionary{{key::speechReady, false}}, {}, {"failed malformedReply @0.0s"}},
      {"ready as text", Dictionary{{key::speechReady, "true"}}, {}, {"failed malformedReply @0.0s"}},
      {"error before ready",
       Dictionary{{key::speechError, "no recogniser"}, {key::speechReady, true}},
       {},
       {"speechError no recogniser", "failed malformedReply @0.0s"}},
      {"silent", std::nullopt, [](auto& p) { p.setSilent(Role::phone, true); }, {"failed timeout @5.0s"}},
      {"reply just in time",
       Dictionary{{key::speechReady, true}},
       [](auto& p) { p.setDelay(2400ms); },
       {"ready @4.8s"}},
      {"reply too late",
       Dictionary{{key::speechReady, true}},
       [](auto& p) { p.setDelay(2600ms); },
       {"failed timeout @5.0s"}},
      {"refusal too late",
       Dictionary{{"speechError", "no recogniser"}},
       [](auto& p) { p.setDelay(2600ms); },
       {"failed timeout @5.0s"}},
      {"refused",
       Dictionary{{key::speechReady, true}},
       [](auto& p) { p.setFailDeliveries(true); },
       {"failed deliveryFailed (7014) @0.0s"}},
      {"unreachable",
       Dictionary{{key::speechReady, true}},
       [](auto& p) { p.setReachable(false); },
       {"failed notReachable @0.0s"}},
  };
  activateWatch();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    pair.setDelay({});
    pair.setFailDeliveries(false);
    pair.setReachable(true);
    pair.setSilent(Role::phone, false);
    clock.advance(1min);
    start = clock.now();
    log.clear();
    answers.clear();
    if (c.reply) answers[wire::text(Action::startSpeech)] = *c.reply;
    if (c.wire) c.wire(pair);
    clock.settle();
    startSpeech();
    clock.advance(10s);
    EXPECT_EQ(log, c.log);
  }
  const auto messages = phoneMessages();
  EXPECT_EQ(std::count(messages.begin(), messages.end(),
                       "message+reply {\"action\": \"startSpeech\", \"locale\": \"de_DE\"}"),
            7)
      << "sent each time except when refused or unreachable, and not seen by a silent phone";
}

TEST_F(WatchSessionTest, StopSpeechAlwaysCompletes) {
  activateWatch();
  pair.setDelay(1s);
  answers[wire::text(Action::stopSpeech)] = {};
  for (bool reachable : {true, false}) {
    SCOPED_TRACE(reachable);
    pair.setReachable(reachable);
    clock.advance(1min);
    start = clock.now();
    log.clear();
    runloop::spawn(session->stopSpeechSession(), [this] { log.push_back("stopped " + seconds()); });
    clock.advance(10s);
    EXPECT_EQ(log, std::vector<std::string>{reachable ? "stopped @2.0s" : "stopped @0.0s"});
  }
  pair.setReachable(true);
  pair.setSilent(Role::phone, true);
  clock.advance(1min);
  start = clock.now();
  log.clear();
  runloop::spawn(session->stopSpeechSession(), [this] { log.push_back("stopped " + seconds()); });
  clock.advance(10s);
  EXPECT_EQ(log, std::vector<std::string>{"stopped @3.0s"}) << "a phone that never answers";
  const auto messages = phoneMessages();
  EXPECT_EQ(std::count(messages.begin(), messages.end(), "message+reply {\"action\": \"stopSpeech\"}"), 1);
}

TEST_F(WatchSessionTest, GenerateReturnsTheDecodedResultOrMalformedReply) {
  const std::string item = kItemJSON;
  struct Case {
    std::optional<Dictionary> reply;
    std::string outcome;
  };
  const std::vector<Case> cases = {
      {Dictionary{{key::aiResultJSON, Data{"{\"items\": [" + item + "]}"}}},
       "result "
       "{\"items\":[{\"id\":\"0B5C7E3A-1F2D-4C6B-9A8E-7D6C5B4A3F21\",\"kind\":\"task\",\"title\":\"Call "
       "mum\",\"color\":\"Color-5\",\"completionDay\":0,\"priority\":1,\"goal\":0,\"goalPeriodicity\":0}]} "
       "@0.0s"},
      {Dictionary{{key::aiResultJSON, Data{R"({"items": [], "failure": "rateLimit"})"}}},
       "result {\"items\":[],\"failure\":\"rateLimit\"} @0.0s"},
      {Dictionary{{key::aiResultJSON, Data{R"({"failure": "phoneBusy"})"}}}, "failed malformedReply @0.0s"},
      {Dictionary{{key::aiResultJSON, "{\"items\": []}"}}, "failed malformedReply @0.0s"},
      {Dictionary{{"other", true}}, "failed malformedReply @0.0s"},
      {std::nullopt, "failed timeout @30.0s"},
  };
  activateWatch();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.outcome);
    clock.advance(1min);
    start = clock.now();
    log.clear();
    answers.clear();
    if (c.reply) answers[wire::text(Action::aiGenerate)] = *c.reply;
    pair.setSilent(Role::phone, !c.reply);
    generate("call mum tomorrow");
    clock.advance(40s);
    EXPECT_EQ(log, std::vector<std::string>{c.outcome});
  }
}

TEST_F(WatchSessionTest, AGenerateReplyAfterTheLimitIsIgnored) {
  activateWatch();
  answers[wire::text(Action::aiGenerate)] = {{key::aiResultJSON, Data{R"({"items": []})"}}};
  pair.setDelay(15500ms);
  generate("late");
  clock.advance(1min);
  EXPECT_EQ(log, std::vector<std::string>{"failed timeout @30.0s"});
  pair.setReachable(false);
  clock.settle();
  generate("away");
  EXPECT_EQ(log.back(), "failed notReachable @60.0s");
}

TEST_F(WatchSessionTest, AReplyOrAnErrorTakenAsTheTimeOutFallsDueFinishesTheRequestOnce) {
  // On a device the link's queue has a thread of its own: a reply or an error can be taken there just before
  // the time-out fires on the main queue, while the request's resumption still waits behind the time-out. A
  // main queue made after the link's queues runs after them at any one moment, which is that order.
  runloop::TaskQueue laterMain{clock};
  const auto racing =
      WatchSession::create({&laterMain, &pair.watch(), &store, [] { return std::string("de_DE"); }});
  pair.watch().setDelegate(racing.get());
  activateWatch();
  const auto limit = WatchSession::kStartSpeechLimit;
  struct Case {
    const char* name;
    std::function<void()> arrange;  // makes the reply or the error arrive just as the time-out falls due
    const char* outcome;
  };
  const std::vector<Case> cases = {
      {"reply",
       [&] {
         answers[wire::text(Action::startSpeech)] = {{key::speechReady, true}};
         pair.setDelay(runloop::Duration(limit) / 2);
       },
       "ready @5.0s"},
      {"error",
       [&] {
         pair.setSilent(Role::phone, true);
         pair.linkQueue(Role::phone).postAfter(limit, [&] { pair.setReachable(false); });
       },
       "failed notReachable (7007): the connection to the peer closed @5.0s"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    pair.setDelay({});
    pair.setSilent(Role::phone, false);
    pair.setReachable(true);
    clock.advance(1min);
    start = clock.now();
    log.clear();
    answers.clear();
    c.arrange();
    run<WatchSession::Outcome<std::monostate>>(racing->startSpeechSession(),
                                               [](const auto& o) { return show(o); });
    clock.advance(limit * 2);
    EXPECT_EQ(log, std::vector<std::string>{c.outcome}) << "the first to arrive, and nothing after it";
  }
  pair.watch().setDelegate(session.get());
}

TEST_F(WatchSessionTest, FireAndForgetMessagesFallBackToUserInfo) {
  std::vector<std::string> routes;
  session->onDeliveryRoute = [&](const WatchSession::Route& route) { routes.push_back(describe(route)); };
  activateWatch();
  session->sendAction(Action::toggleGoalDay, "G1", "2025-03-05");
  clock.settle();
  pair.setFailDeliveries(true);
  session->sendAction(Action::toggleTask, "T1", std::nullopt);
  clock.settle();
  pair.setFailDeliveries(false);
  pair.setReachable(false);
  clock.settle();
  const auto item = wire::decodeWatchAIItem(kItemJSON);
  ASSERT_TRUE(item) << item.error().message;
  session->sendAIAddAll({*item});
  session->sendAIAddAll({});
  clock.settle();
  EXPECT_EQ(pair.watch().outstandingUserInfoTransfers(), 2u);
  pair.setReachable(true);
  clock.settle();
  auto messages = phoneMessages();
  messages.erase(
      std::remove(messages.begin(), messages.end(), "message+reply {\"action\": \"requestSharable\"}"),
      messages.end());
  EXPECT_EQ(messages,
            (std::vector<std::string>{
                "message {\"action\": \"toggleGoalDay\", \"dayKey\": \"2025-03-05\", \"objectID\": \"G1\"}",
                "userInfo {\"action\": \"toggleTask\", \"objectID\": \"T1\"}",
                "userInfo {\"action\": \"aiAddAll\", \"aiItemsJSON\": <158 bytes>}",
                "userInfo {\"action\": \"aiAddAll\", \"aiItemsJSON\": <2 bytes>}",
            }));
  EXPECT_EQ(routes, (std::vector<std::string>{
                        "interactiveMessage", "interactiveMessage", "userInfo (deliveryFailed (7014))",
                        "userInfo (phone not reachable)", "userInfo (phone not reachable)"}));
}

TEST_F(WatchSessionTest, AToggleThatArrivedAndItsFallbackAreOneDelivery) {
  activateWatch();
  pair.setDelay(10ms);
  session->sendAction(Action::toggleTask, "T1", std::nullopt);
  clock.advance(15ms);       // delivered; the acknowledgement is on its way
  pair.setReachable(false);  // and lost: the watch falls back to the queued transfer
  clock.settle();
  EXPECT_EQ(pair.watch().outstandingUserInfoTransfers(), 1u);
  pair.setReachable(true);
  clock.advance(1s);
  auto messages = phoneMessages();
  std::erase(messages, "message+reply {\"action\": \"requestSharable\"}");
  EXPECT_EQ(messages, std::vector<std::string>{"message {\"action\": \"toggleTask\", \"objectID\": \"T1\"}"});
  EXPECT_EQ(pair.watch().outstandingUserInfoTransfers(), 0u);
}

// A tick sent again after its app ended carries the identity it was first sent under, by either
// transport, so that the phone applies it once; the store hears each time the phone has taken it.
TEST_F(WatchSessionTest, AToggleSentAgainUnderItsIdentityIsTakenOnceAndEachDeliveryIsTold) {
  activateWatch();
  log.clear();
  session->sendAction(Action::toggleTask, "T1", std::nullopt, "tick-1");
  clock.settle();
  pair.setReachable(false);
  clock.settle();
  session->sendAction(Action::toggleTask, "T1", std::nullopt, "tick-1");
  pair.setReachable(true);
  clock.settle();
  auto messages = phoneMessages();
  std::erase(messages, "message+reply {\"action\": \"requestSharable\"}");
  EXPECT_EQ(messages, std::vector<std::string>{"message {\"action\": \"toggleTask\", \"objectID\": \"T1\"}"});
  std::erase_if(log, [](const std::string& line) { return line.starts_with("snapshot"); });
  EXPECT_EQ(log, (std::vector<std::string>{"delivered tick-1", "delivered tick-1"}));
}

// The ticks the store sends again on activation go ahead of the snapshot request: the phone's reply then
// holds them, even when it had them before the app last ended.
TEST_F(WatchSessionTest, OnActivationTheStoreSendsWhatItHasBeforeTheSnapshotIsAskedFor) {
  struct SendingStore : LoggingStore {
    WatchSession* session = nullptr;
    void linkDidActivate() override { session->sendAction(Action::toggleTask, "T1", std::nullopt, "tick-1"); }
  } sending;
  sending.log = &log;
  auto endpoint = WatchSession::create({&main, &pair.watch(), &sending, [] { return std::string("de_DE"); }});
  sending.session = endpoint.get();
  pair.watch().setDelegate(endpoint.get());
  activateWatch();
  EXPECT_EQ(phoneMessages(),
            (std::vector<std::string>{"message {\"action\": \"toggleTask\", \"objectID\": \"T1\"}",
                                      "message+reply {\"action\": \"requestSharable\"}"}));
}

TEST_F(WatchSessionTest, ADispatchedCallbackDoesNothingOnceTheSessionIsGone) {
  bool called = false;
  session->onTranscript = [&](const std::string&, bool) { called = true; };
  session->handleIncoming({{key::action, wire::text(Action::transcript)}, {key::transcript, "late"}});
  pair.watch().setDelegate(nullptr);
  session.reset();
  clock.settle();
  EXPECT_FALSE(called);
}

}  // namespace
}  // namespace pellory::watchapp
