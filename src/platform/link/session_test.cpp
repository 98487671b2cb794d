#include "platform/link/session.h"

#include <gtest/gtest.h>

#include <fstream>

#include "platform/base/test_folder.h"
#include "platform/link/in_process_pair.h"
#include "platform/link/recording_delegate.h"

namespace pellory::link {
namespace {

using namespace std::chrono_literals;

struct PairFixture : ::testing::Test {
  runloop::ManualClock clock;
  base::TestFolder folder;
  InProcessPair pair{clock, folder.path()};
  RecordingDelegate phoneLog, watchLog;
  std::vector<std::string> results;

  // Each end with its log, or the delegate given.
  void activateBoth(SessionDelegate* phone = nullptr, SessionDelegate* watch = nullptr) {
    pair.phone().setDelegate(phone ? phone : &phoneLog);
    pair.watch().setDelegate(watch ? watch : &watchLog);
    pair.phone().activate();
    pair.watch().activate();
    clock.settle();
  }
  void restartWatch() {
    pair.restart(Role::watch);
    pair.watch().setDelegate(&watchLog);
    pair.watch().activate();
    clock.settle();
  }
  Session::ReplyHandler onReply(std::string name) {
    return [this, name](const Dictionary& r) { results.push_back(name + " reply " + describe(r)); };
  }
  Session::ErrorHandler onError(std::string name) {
    return [this, name](const LinkError& e) { results.push_back(name + " error " + codeName(e.code)); };
  }
};

TEST_F(PairFixture, MessagesArriveInOrderAndRepliesReachTheirHandlers) {
  activateBoth();
  phoneLog.answer = [](const Dictionary& m) { return Dictionary{{"echo", m.at("n")}}; };
  pair.setDelay(10ms);
  pair.watch().sendMessage({{"n", 1}}, onReply("first"), onError("first"));
  pair.watch().sendMessage({{"n", 2}}, nullptr, nullptr);
  pair.watch().sendMessageData(Data{"abc"}, nullptr, nullptr);
  pair.watch().sendMessage({{"n", 3}}, onReply("third"), onError("third"));
  clock.advance(20ms);
  EXPECT_EQ(phoneLog.joined(),
            "activated 2\nreachability\nmessage+reply {\"n\": 1}\nmessage {\"n\": 2}\ndata 3\n"
            "message+reply {\"n\": 3}\n");
  EXPECT_EQ(results, (std::vector<std::string>{"first reply {\"echo\": 1}", "third reply {\"echo\": 3}"}));
}

TEST_F(PairFixture, EveryMessageWithAHandlerEndsInAReplyOrAnError) {
  struct Case {
    const char* name;
    std::function<void(PairFixture&)> arrange;
    Dictionary message;
    bool withReply;
    const char* outcome;  // empty: no handler is called
  };
  const std::vector<Case> cases = {
      {"unanswered",
       [](PairFixture& f) { f.phoneLog.answer = [](auto&) { return std::nullopt; }; },
       {{"a", 1}},
       true,
       "unanswered error messageReplyFailed"},
      {"refused",
       [](PairFixture& f) { f.pair.setFailDeliveries(true); },
       {{"a", 1}},
       false,
       "refused error deliveryFailed"},
      {"unreachable",
       [](PairFixture& f) { f.pair.setReachable(false); },
       {{"a", 1}},
       true,
       "unreachable error notReachable"},
      {"dropped", [](PairFixture& f) { f.pair.setSilent(Role::phone, true); }, {{"a", 1}}, true, ""},
      {"tooLarge",
       [](PairFixture&) {},
       {{"a", Data{std::string(kMessageLimit, 'x')}}},
       true,
       "tooLarge error payloadTooLarge"},
      {"delivered", [](PairFixture&) {}, {{"a", 1}}, false, ""},
  };
  activateBoth();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    results.clear();
    pair.setFailDeliveries(false);
    pair.setSilent(Role::phone, false);
    pair.setReachable(true);
    phoneLog.answer = nullptr;
    clock.settle();
    c.arrange(*this);
    pair.watch().sendMessage(c.message, c.withReply ? onReply(c.name) : nullptr, onError(c.name));
    clock.advance(1s);
    EXPECT_EQ(results, c.outcome[0] ? std::vector<std::string>{c.outcome} : std::vector<std::string>{});
  }
}

// A text holding a NUL character or bytes that are not UTF-8 has no binary property-list form the peer
// can read; it is refused wherever it would leave, never sent cut short.
TEST_F(PairFixture, ATextTheLinkCannotCarryIsRefusedRatherThanCut) {
  activateBoth();
  const std::filesystem::path file = folder.path() / "file";
  std::ofstream(file) << "content";
  const auto outcome = [](const std::optional<LinkError>& error) {
    return error ? codeName(error->code) : std::string("queued");
  };
  for (const std::string& text : {std::string("before\0after", 12), std::string("call \xff mum")}) {
    SCOPED_TRACE(describe(Value(Data{text})));
    results.clear();
    const Dictionary carrying{{"aiText", text}};
    pair.watch().sendMessage(carrying, onReply("message"), onError("message"));
    phoneLog.answer = [&](const Dictionary&) { return carrying; };
    pair.watch().sendMessage({{"a", 1}}, onReply("reply"), onError("reply"));
    clock.advance(1s);
    EXPECT_EQ(results, (std::vector<std::string>{"message error payloadUnsupportedTypes",
                                                 "reply error payloadUnsupportedTypes"}));
    EXPECT_EQ(outcome(pair.watch().transferUserInfo(carrying)), "payloadUnsupportedTypes");
    EXPECT_EQ(outcome(pair.phone().updateApplicationContext(carrying)), "payloadUnsupportedTypes");
    EXPECT_EQ(outcome(pair.phone().transferFile(file, carrying)), "payloadUnsupportedTypes");
  }
  clock.advance(1s);
  EXPECT_EQ(phoneLog.joined(),
            "activated 2\nreachability\nmessage+reply {\"a\": 1}\nmessage+reply {\"a\": 1}\n");
  EXPECT_EQ(watchLog.joined(), "activated 2\nreachability\n");
}

TEST_F(PairFixture, APendingReplyFailsWhenTheConnectionDrops) {
  activateBoth();
  pair.setSilent(Role::phone, true);
  pair.watch().sendMessage({{"a", 1}}, onReply("lost"), onError("lost"));
  clock.advance(1s);
  pair.setReachable(false);
  clock.settle();
  EXPECT_EQ(results, (std::vector<std::string>{"lost error notReachable"}));
  EXPECT_FALSE(pair.watch().isReachable());
}

TEST_F(PairFixture, OperationsBeforeActivationAreRefused) {
  pair.watch().sendMessage({{"a", 1}}, onReply("early"), onError("early"));
  clock.settle();
  EXPECT_EQ(results, (std::vector<std::string>{"early error sessionNotActivated"}));
  EXPECT_EQ(pair.watch().transferUserInfo({{"a", 1}})->code, ErrorCode::sessionNotActivated);
  EXPECT_EQ(pair.watch().activationState(), ActivationState::notActivated);
}

TEST_F(PairFixture, UserInfoQueuedWhileAwayIsDeliveredOnceInOrderAfterAWatchRestart) {
  activateBoth();
  pair.setReachable(false);
  clock.settle();
  EXPECT_FALSE(pair.watch().transferUserInfo({{"n", 1}}));
  EXPECT_FALSE(pair.watch().transferUserInfo({{"n", 2}}));
  EXPECT_EQ(pair.watch().transferUserInfo({{"big", Data{std::string(kUserInfoLimit, 'x')}}})->code,
            ErrorCode::payloadTooLarge);
  restartWatch();
  EXPECT_EQ(pair.watch().outstandingUserInfoTransfers(), 2u);
  pair.setReachable(true);
  clock.advance(1s);
  pair.setReachable(false);
  pair.setReachable(true);  // a second connection finds nothing left to send
  clock.advance(1s);
  const auto lines = phoneLog.lines();
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "userInfo {\"n\": 1}"), 1);
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "userInfo {\"n\": 2}"), 1);
  EXPECT_LT(std::find(lines.begin(), lines.end(), "userInfo {\"n\": 1}"),
            std::find(lines.begin(), lines.end(), "userInfo {\"n\": 2}"));
  EXPECT_EQ(pair.watch().outstandingUserInfoTransfers(), 0u);
}

TEST_F(PairFixture, ATransferLostOnTheWireWithItsConnectionIsSentAgainOnReconnecting) {
  activateBoth();
  pair.setDelay(10ms);
  EXPECT_FALSE(pair.watch().transferUserInfo({{"n", 1}}));
  clock.advance(5ms);  // on the wire
  pair.setReachable(false);
  clock.advance(1s);
  ASSERT_EQ(pair.watch().outstandingUserInfoTransfers(), 1u);
  const auto received = [&] {
    const auto lines = phoneLog.lines();
    return std::count(lines.begin(), lines.end(), "userInfo {\"n\": 1}");
  };
  ASSERT_EQ(received(), 0) << "the frame went down with its connection";
  pair.setReachable(true);  // the same watch process, a new connection
  clock.advance(1s);
  EXPECT_EQ(received(), 1);
  EXPECT_EQ(pair.watch().outstandingUserInfoTransfers(), 0u);
}

TEST_F(PairFixture, ATransferSentAgainAfterALostAcknowledgementIsTakenOnce) {
  activateBoth();
  pair.setDelay(10ms);
  EXPECT_FALSE(pair.watch().transferUserInfo({{"n", 1}}));
  clock.advance(15ms);  // delivered, acknowledgement still on its way
  restartWatch();       // the acknowledgement is lost; the new process sends the transfer again
  clock.advance(1s);
  // The phone sees the watch go and come back, and the transfer once.
  EXPECT_EQ(phoneLog.joined(),
            "activated 2\nreachability\nuserInfo {\"n\": 1}\nreachability\nreachability\n");
  EXPECT_EQ(pair.watch().outstandingUserInfoTransfers(), 0u);
}

// A phone that has let go of its delegate (it is stopping) must not take a transfer it cannot deliver: the
// watch keeps it and the next phone process has it once.
TEST_F(PairFixture, ATransferThatArrivesWhileNoDelegateIsSetIsKeptForTheNextConnection) {
  activateBoth();
  pair.phone().setDelegate(nullptr);
  EXPECT_FALSE(pair.watch().transferUserInfo({{"n", 1}}));
  clock.advance(1s);
  EXPECT_EQ(pair.watch().outstandingUserInfoTransfers(), 1u);
  pair.restart(Role::phone);
  pair.phone().setDelegate(&phoneLog);
  pair.phone().activate();
  clock.advance(1s);
  const auto lines = phoneLog.lines();
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "userInfo {\"n\": 1}"), 1);
  EXPECT_EQ(pair.watch().outstandingUserInfoTransfers(), 0u);
}

TEST_F(PairFixture, AMessageThatArrivedAndTheTransferThatReplacesItAreOneDelivery) {
  activateBoth();
  pair.setDelay(10ms);
  const Dictionary toggle{{"action", "toggleTask"}, {"objectID", "T1"}};
  const Identity identity = pair.watch().newIdentity();
  // As the watch does when it hears of no delivery: the same dictionary, queued under the same identity.
  pair.watch().sendMessage(
      toggle, nullptr,
      [&](const LinkError&) { EXPECT_FALSE(pair.watch().transferUserInfo(toggle, identity)); }, identity);
  clock.advance(15ms);       // delivered; the acknowledgement is on its way
  pair.setReachable(false);  // and is lost with the connection
  clock.settle();
  EXPECT_EQ(pair.watch().outstandingUserInfoTransfers(), 1u);
  pair.phone().setDelegate(nullptr);
  pair.restart(Role::phone);  // what the phone recorded survives its restart
  pair.phone().setDelegate(&phoneLog);
  pair.phone().activate();
  pair.setReachable(true);
  clock.advance(1s);
  const auto lines = phoneLog.lines();
  EXPECT_EQ(
      std::count(lines.begin(), lines.end(), "message {\"action\": \"toggleTask\", \"objectID\": \"T1\"}"),
      1);
  EXPECT_EQ(
      std::count(lines.begin(), lines.end(), "userInfo {\"action\": \"toggleTask\", \"objectID\": \"T1\"}"),
      0);
  EXPECT_EQ(pair.watch().outstandingUserInfoTransfers(), 0u) << "the repeat is acknowledged all the same";
}

// What a sender hears back of its deliveries, and (with the number of lines received by then) when a
// receiver hears that the peer has caught up.
struct ConfirmationLog : RecordingDelegate {
  std::vector<std::string> confirmed, caughtUp;
  void didConfirmDelivery(const Identity& identity) override { confirmed.push_back(identity); }
  void peerDidCatchUp() override { caughtUp.push_back("after " + std::to_string(lines().size()) + " lines"); }
};

TEST_F(PairFixture, ASenderHearsOfEachDeliveryThePeerTookForGood) {
  ConfirmationLog watch;
  activateBoth(nullptr, &watch);
  pair.watch().sendMessage({{"n", 1}}, nullptr, onError("m1"), "m1");
  pair.watch().sendMessage({{"n", 2}}, onReply("m2"), onError("m2"), "m2");  // a reply is no delivery
  pair.watch().sendMessage({{"n", 3}}, nullptr, nullptr, "m3");              // nobody would hear of it
  clock.settle();
  pair.setFailDeliveries(true);
  pair.watch().sendMessage({{"n", 4}}, nullptr, onError("m4"), "m4");
  clock.settle();
  pair.setFailDeliveries(false);
  pair.setReachable(false);
  clock.settle();
  EXPECT_FALSE(pair.watch().transferUserInfo({{"n", 4}}, "m4"));
  EXPECT_FALSE(pair.watch().transferUserInfo({{"n", 4}}, "m4")) << "queued once";
  EXPECT_EQ(pair.watch().outstandingUserInfoTransfers(), 1u);
  EXPECT_FALSE(pair.watch().transferUserInfo({{"n", 1}}, "m1"));  // a repeat of what came
  pair.setReachable(true);
  clock.settle();
  EXPECT_EQ(results, (std::vector<std::string>{"m2 error messageReplyFailed", "m4 error deliveryFailed"}));
  EXPECT_EQ(watch.confirmed, (std::vector<std::string>{"m1", "m4", "m1"}));
  const auto lines = phoneLog.lines();
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "message {\"n\": 1}"), 1);
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "userInfo {\"n\": 4}"), 1);
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "userInfo {\"n\": 1}"), 0);
}

// A phone that sent its snapshot as soon as the watch was back sent one without what the watch had
// queued while away; on catching up it has them all.
TEST_F(PairFixture, APeerCatchesUpOnEachConnectionAfterWhatItHadQueued) {
  ConfirmationLog phone;
  activateBoth(&phone);
  pair.setReachable(false);
  clock.settle();
  EXPECT_FALSE(pair.watch().transferUserInfo({{"n", 1}}));
  EXPECT_FALSE(pair.watch().transferUserInfo({{"n", 2}}));
  pair.setDelay(10ms);
  pair.setReachable(true);
  clock.advance(1s);
  EXPECT_EQ(phone.joined(),
            "activated 2\nreachability\nreachability\nreachability\nuserInfo {\"n\": 1}\n"
            "userInfo {\"n\": 2}\n");
  EXPECT_EQ(phone.caughtUp, (std::vector<std::string>{"after 2 lines", "after 6 lines"}));
}

TEST_F(PairFixture, ApplicationContextKeepsTheLatestAcrossARestartOfTheReceiver) {
  activateBoth();
  pair.setReachable(false);
  EXPECT_FALSE(pair.phone().updateApplicationContext({{"v", 1}}));
  EXPECT_FALSE(pair.phone().updateApplicationContext({{"v", 2}}));
  pair.setReachable(true);
  clock.settle();
  restartWatch();
  EXPECT_EQ(describe(pair.watch().receivedApplicationContext()), "{\"v\": 2}");
  EXPECT_EQ(watchLog.joined(),
            "activated 2\nreachability\nreachability\nreachability\ncontext {\"v\": 2}\n"
            "activated 2\nreachability\n");
  EXPECT_EQ(pair.phone()
                .updateApplicationContext({{"big", Data{std::string(kApplicationContextLimit, 'x')}}})
                ->code,
            ErrorCode::payloadTooLarge);
}

}  // namespace
}  // namespace pellory::link
