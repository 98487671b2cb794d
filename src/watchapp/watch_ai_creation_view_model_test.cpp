#include "watchapp/watch_ai_creation_view_model.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>
#include <set>

#include "platform/link/in_process_pair.h"
#include "platform/link/recording_delegate.h"
#include "platform/resources/resource_bundle.h"
#include "watchapp/watchapp_testing.h"
#include "wire/message_vocabulary.h"

namespace pellory::watchapp {
namespace {

using namespace std::chrono_literals;
using link::Data;
using link::Dictionary;
namespace key = wire::key;
using Phase = WatchAICreationViewModel::Phase;
using ::testing::ElementsAre;
using testing::ScriptedStreamer;

struct NoSnapshots : SnapshotSink {
  void applyPayload(const daymodel::WidgetSharable&) override {}
  void snapshotDidNotCome(const MissingSnapshot&) override {}
};

std::string itemJSON(const char* id, const char* title) {
  return std::string(R"({"id":")") + id + R"(","kind":"task","title":")" + title +
         R"(","color":"Color-5","priority":1,"goal":0,"goalPeriodicity":0})";
}
const std::string kTwoItems = R"({"items":[)" + itemJSON("0B5C7E3A-1F2D-4C6B-9A8E-7D6C5B4A3F21", "Call mum") +
                              "," + itemJSON("1B5C7E3A-1F2D-4C6B-9A8E-7D6C5B4A3F21", "Stretch") + "]}";

// One watch with its link, session, haptics and a scripted microphone, and a phone that answers by action.
struct Flow {
  runloop::ManualClock clock;
  runloop::TaskQueue main{clock};
  link::InProcessPair pair{clock};
  link::RecordingDelegate phone;
  NoSnapshots store;
  std::shared_ptr<WatchSession> session;
  haptics::HostHapticEngine haptics;
  resources::ResourceBundle bundle =
      resources::ResourceBundle::load(resources::defaultResourcesRoot(), "PelloryWatch").value();
  std::vector<std::string> languages{"en"};
  std::vector<std::string> log;  // microphone, console and notification lines in the order they happened
  std::map<std::string, Dictionary> answers;  // what the phone answers, by action; none: messageReplyFailed
  // As the phone does, a stop is followed by the final transcript: by default the last one sent again,
  // `finalText` if set, none when `sendsFinal` is false; `finalDelay` after the stop's answer.
  bool sendsFinal = true;
  std::optional<std::string> finalText;
  runloop::Duration finalDelay{};
  std::string lastTranscript;
  std::shared_ptr<ScriptedStreamer> streamer = std::make_shared<ScriptedStreamer>();
  std::shared_ptr<WatchAICreationViewModel> model;

  Flow() {
    streamer->log = &log;
    session = WatchSession::create({&main, &pair.watch(), &store, [] { return std::string("en_GB"); }});
    phone.answer = [this](const Dictionary& m) -> std::optional<Dictionary> {
      const auto* action = link::valueAt<std::string>(m, key::action);
      EXPECT_TRUE(action) << "a message without an action: " << link::describe(m);
      auto found = action ? answers.find(*action) : answers.end();
      if (found == answers.end()) return std::nullopt;
      if (*action == wire::text(wire::Action::stopSpeech) && sendsFinal) {
        main.postAfter(finalDelay, [this, text = finalText.value_or(lastTranscript)] { send(text, true); });
      }
      return found->second;
    };
    answers[wire::text(wire::Action::startSpeech)] = {{key::speechReady, true}};
    answers[wire::text(wire::Action::stopSpeech)] = {};
    pair.watch().setDelegate(session.get());
    pair.phone().setDelegate(&phone);
    pair.phone().activate();
    pair.watch().activate();
    clock.settle();
    model = makeModel();
  }
  ~Flow() { pair.watch().setDelegate(nullptr); }

  std::shared_ptr<WatchAICreationViewModel> makeModel(std::uint64_t seed = 1) {
    auto made = WatchAICreationViewModel::create({
        .mainQueue = &main,
        .session = session.get(),
        .link = &pair.watch(),
        .haptics = &haptics,
        .makeStreamer = [this] { return std::static_pointer_cast<AudioStreaming>(streamer); },
        .localized = [this](std::string_view key) { return bundle.localized(key, languages); },
        .console = [this](const std::string& line) { log.push_back(line); },
        .adviceSeed = seed,
    });
    made->onChange = [this, m = made.get()](const WatchAICreationViewModel::Change& change) {
      if (change.field == WatchAICreationViewModel::Field::notification && m->notification()) {
        log.push_back("notification " + *m->notification());
      }
    };
    return made;
  }
  // The phone's messages without activation, reachability and the session's own snapshot requests.
  std::vector<std::string> phoneMessages() const {
    std::vector<std::string> lines;
    for (const auto& line : phone.lines()) {
      if (line.rfind("activated", 0) != 0 && line != "reachability" &&
          line != "message+reply {\"action\": \"requestSharable\"}") {
        lines.push_back(line);
      }
    }
    return lines;
  }
  void send(const std::string& text, bool isFinal) {
    pair.phone().sendMessage({{key::action, wire::text(wire::Action::transcript)},
                              {key::transcript, text},
                              {key::isFinal, isFinal}},
                             nullptr, nullptr);
  }
  void transcript(const std::string& text) {
    lastTranscript = text;
    send(text, false);
    clock.settle();
  }
  // The requests the phone was asked to generate from, in order.
  std::vector<std::string> generateRequests() const {
    std::vector<std::string> requests;
    for (const auto& line : phoneMessages()) {
      if (line.find("\"aiGenerate\"") != std::string::npos) requests.push_back(line);
    }
    return requests;
  }
  void openStreaming() {
    model->viewAppeared();
    clock.settle();
    ASSERT_EQ(model->phase(), Phase::streaming);
  }
  void generate() {
    runloop::spawn(model->generate());
    clock.settle();
  }
};

struct WatchAICreationFlowTest : ::testing::Test, Flow {};

TEST_F(WatchAICreationFlowTest, OpeningWithThePhoneStartsCaptureAndLogsEachStep) {
  openStreaming();
  EXPECT_THAT(
      log,
      ElementsAre("[WatchAI] startStreaming begin, reachable=true", "[WatchAI] mic permission granted=true",
                  "[WatchAI] startSpeechSession ack received", "mic on", "[WatchAI] streamer started"));
  EXPECT_THAT(phoneMessages(),
              ElementsAre("message+reply {\"action\": \"startSpeech\", \"locale\": \"en_GB\"}"));
  EXPECT_EQ(haptics.playedNames(), "start");
}

TEST_F(WatchAICreationFlowTest, TranscriptsReplaceEachOtherAfterTheTextTypedBefore) {
  for (const std::string typed : {"", "A"}) {
    SCOPED_TRACE("typed \"" + typed + "\"");
    model = makeModel();
    model->setUserText(typed);
    openStreaming();
    const std::string before = typed.empty() ? "" : typed + " ";
    transcript("buy milk");
    EXPECT_EQ(model->userText(), before + "buy milk");
    transcript("buy milk and bread");
    EXPECT_EQ(model->userText(), before + "buy milk and bread");
    transcript("");
    EXPECT_EQ(model->userText(), before + "buy milk and bread") << "an empty transcript changes nothing";
    runloop::spawn(model->stopStreaming());
    clock.settle();
  }
}

TEST_F(WatchAICreationFlowTest, BlankTextInAnyScriptIsNotSent) {
  // Ideographic, no-break, em and narrow no-break spaces, line and paragraph separators are blank too.
  for (const char* blank : {" \n\t ", "\u3000", "\u00A0 \u00A0", "\u2003\u2029\u202F", "\u3000\u2028\r\n"}) {
    SCOPED_TRACE(::testing::PrintToString(std::string(blank)));
    Flow t;
    t.model->setUserText(blank);
    t.generate();
    EXPECT_EQ(t.model->phase(), Phase::input);
    EXPECT_EQ(t.haptics.playedNames(), "");
    EXPECT_TRUE(t.phoneMessages().empty());
  }
  answers[wire::text(wire::Action::aiGenerate)] = {{key::aiResultJSON, Data{kTwoItems}}};
  model->setUserText("\u3000call mum\u00A0\n");
  generate();
  EXPECT_THAT(generateRequests(),
              ElementsAre("message+reply {\"action\": \"aiGenerate\", \"aiText\": \"call mum\"}"));
}

TEST_F(WatchAICreationFlowTest, GeneratingWhileStreamingStopsTheSpeechFirst) {
  answers[wire::text(wire::Action::aiGenerate)] = {{key::aiResultJSON, Data{kTwoItems}}};
  openStreaming();
  transcript("call mum and stretch");
  generate();
  EXPECT_THAT(
      phoneMessages(),
      ElementsAre("message+reply {\"action\": \"startSpeech\", \"locale\": \"en_GB\"}",
                  "message+reply {\"action\": \"stopSpeech\"}",
                  "message+reply {\"action\": \"aiGenerate\", \"aiText\": \"call mum and stretch\"}"));
  EXPECT_EQ(log.back(), "mic off");
  EXPECT_EQ(model->phase(), Phase::results);
  ASSERT_EQ(model->items().size(), 2u);
  EXPECT_EQ(haptics.playedNames(), "start click success");
  EXPECT_EQ(model->userText(), "call mum and stretch") << "the request text stays";

  model->deleteItem(model->items()[0].id);
  model->deleteItem(model->items()[0].id);
  EXPECT_TRUE(model->items().empty());
  EXPECT_EQ(model->phase(), Phase::results) << "the last deletion leaves an empty list";
  model->addAll();
  EXPECT_EQ(phoneMessages().size(), 3u) << "nothing to add, nothing sent";
  EXPECT_EQ(haptics.playedNames(), "start click success");
}

TEST_F(WatchAICreationFlowTest, GenerateWhileListeningSendsTheFinalTranscriptNotThePartialOne) {
  const std::string partial = "on bread tomorrow and stretch";
  const std::string said = "buy bread tomorrow and stretch every monday";
  const std::string fallback = "[WatchAI] no final transcript within 1.5 s, sending the last partial one";
  struct Case {
    const char* name;
    bool sendsFinal;
    std::string finalText;
    runloop::Duration finalDelay;
    std::string sent;
    bool fallsBack;
  };
  const std::vector<Case> cases = {
      {"the final transcript comes", true, said, 300ms, said, false},
      {"it comes just in time", true, said, 1499ms, said, false},
      {"it is empty", true, "", 0ms, partial, false},
      {"it never comes", false, "", 0ms, partial, true},
      {"it comes too late", true, said, 1600ms, partial, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Flow t;
    t.answers[wire::text(wire::Action::aiGenerate)] = {{key::aiResultJSON, Data{kTwoItems}}};
    t.sendsFinal = c.sendsFinal;
    t.finalText = c.finalText;
    t.finalDelay = c.finalDelay;
    t.openStreaming();
    t.transcript(partial);
    t.generate();
    EXPECT_FALSE(t.streamer->isRunning()) << "the microphone goes off at the tap";
    if (c.fallsBack) {
      t.clock.advance(WatchAICreationViewModel::kFinalTranscriptLimit - 1ms);
      EXPECT_TRUE(t.generateRequests().empty()) << "still waiting for the final transcript";
      EXPECT_EQ(t.model->phase(), Phase::generating);
      t.clock.advance(1ms);
    } else {
      t.clock.advance(c.finalDelay);
    }
    t.clock.advance(1s);  // a final transcript too late changes the text box, not what was sent
    EXPECT_THAT(t.generateRequests(),
                ElementsAre("message+reply {\"action\": \"aiGenerate\", \"aiText\": \"" + c.sent + "\"}"));
    EXPECT_EQ(std::count(t.log.begin(), t.log.end(), fallback), c.fallsBack ? 1 : 0);
    EXPECT_EQ(t.model->phase(), Phase::results);
  }
}

TEST_F(WatchAICreationFlowTest, ClosingWhileGenerateWaitsForTheFinalTranscriptSendsNothing) {
  sendsFinal = false;
  openStreaming();
  transcript("call mum");
  generate();
  model->viewDisappeared();
  clock.advance(WatchAICreationViewModel::kFinalTranscriptLimit);
  EXPECT_TRUE(generateRequests().empty()) << "nobody waits for proposals any more";
}

TEST_F(WatchAICreationFlowTest, ALateStartAcknowledgementLeavesNoMicrophoneRunning) {
  struct Case {
    const char* name;
    std::function<void(Flow&)> moveOn;  // what happens while the phone takes its time to accept
    Phase phase;
  };
  const std::vector<Case> cases = {
      {"Generate was tapped", [](Flow& t) { runloop::spawn(t.model->generate()); }, Phase::results},
      {"the screen closed", [](Flow& t) { t.model->viewDisappeared(); }, Phase::input},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Flow t;
    t.answers[wire::text(wire::Action::aiGenerate)] = {{key::aiResultJSON, Data{kTwoItems}}};
    t.pair.setDelay(2s);  // the acknowledgement comes back after 4 s, within its 5 s
    t.model->setUserText("call mum");
    t.model->viewAppeared();
    t.clock.advance(1s);
    c.moveOn(t);
    t.clock.advance(10s);
    EXPECT_EQ(std::count(t.log.begin(), t.log.end(), "mic on"), 0) << ::testing::PrintToString(t.log);
    EXPECT_FALSE(t.streamer->isRunning());
    EXPECT_EQ(t.model->phase(), c.phase);
    EXPECT_EQ(t.phoneMessages().back(), "message+reply {\"action\": \"stopSpeech\"}")
        << "the phone stops listening";
    EXPECT_EQ(t.log.back(), "[WatchAI] speech session no longer wanted, stopping it");
  }
}

TEST_F(WatchAICreationFlowTest, AStartOnItsWayIsNotStartedTwice) {
  pair.setDelay(1s);
  model->viewAppeared();
  model->toggleStreaming();
  clock.advance(5s);
  EXPECT_EQ(model->phase(), Phase::streaming);
  EXPECT_THAT(phoneMessages(),
              ElementsAre("message+reply {\"action\": \"startSpeech\", \"locale\": \"en_GB\"}"));
}

TEST_F(WatchAICreationFlowTest, AddAllSendsTheKeptProposals) {
  answers[wire::text(wire::Action::aiGenerate)] = {{key::aiResultJSON, Data{kTwoItems}}};
  model->setUserText("call mum and stretch");
  generate();
  model->deleteItem(model->items()[1].id);
  model->addAll();
  clock.settle();
  const auto messages = phoneMessages();
  ASSERT_EQ(messages.size(), 2u);
  EXPECT_THAT(messages[1], ::testing::StartsWith("message {\"action\": \"aiAddAll\", \"aiItemsJSON\": "));
  EXPECT_EQ(haptics.playedNames(), "click success success");
}

TEST_F(WatchAICreationFlowTest, GenerationOutcomesBecomeMessages) {
  struct Case {
    const char* name;
    std::optional<Dictionary> reply;  // nullopt: the phone stays silent
    std::chrono::seconds wait;
    const char* notification;
  };
  const std::vector<Case> cases = {
      {"no items", Dictionary{{key::aiResultJSON, Data{R"({"items": []})"}}}, 0s,
       "An error occurred, please try again later"},
      {"rate limit", Dictionary{{key::aiResultJSON, Data{R"({"items": [], "failure": "rateLimit"})"}}}, 0s,
       "Too many requests, please try again later"},
      {"busy with items",
       Dictionary{{key::aiResultJSON, Data{R"({"failure": "phoneBusy", "items": [)" +
                                           itemJSON("0B5C7E3A-1F2D-4C6B-9A8E-7D6C5B4A3F21", "x") + "]}"}}},
       0s, "An error occurred, please try again later"},
      {"malformed", Dictionary{{key::aiResultJSON, "text"}}, 0s, "An error occurred, please try again later"},
      {"time-out", std::nullopt, 30s, "An error occurred, please try again later"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Flow t;
    t.pair.setSilent(link::Role::phone, !c.reply);
    if (c.reply) t.answers[wire::text(wire::Action::aiGenerate)] = *c.reply;
    t.model->setUserText("plan my day");
    t.generate();
    if (c.wait > 0s) {
      t.clock.advance(c.wait - 1s);
      EXPECT_EQ(t.model->phase(), Phase::generating);
    }
    t.clock.advance(c.wait > 0s ? 1s : 0s);
    EXPECT_EQ(t.model->phase(), Phase::input);
    EXPECT_TRUE(t.model->items().empty());
    EXPECT_EQ(t.model->notification(), c.notification);
    EXPECT_EQ(t.model->userText(), "plan my day");
    EXPECT_EQ(t.haptics.playedNames(), "click failure");
  }
  pair.setReachable(false);
  clock.settle();
  model->setUserText("plan my day");
  generate();
  EXPECT_EQ(model->notification(), "iPhone needed");
  EXPECT_EQ(model->phase(), Phase::input);
}

TEST_F(WatchAICreationFlowTest, StartFailuresEndInInputWithTheirMessage) {
  struct Case {
    const char* name;
    std::function<void(Flow&)> arrange;
    std::chrono::seconds wait;
    std::vector<std::string> tail;  // the log's last lines
    std::string haptics;
    std::vector<std::string> phone;
  };
  const std::string start = "message+reply {\"action\": \"startSpeech\", \"locale\": \"en_GB\"}";
  const std::string stop = "message+reply {\"action\": \"stopSpeech\"}";
  const std::vector<Case> cases = {
      {"permission refused",
       [](auto& t) { t.streamer->permission = false; },
       0s,
       {"[WatchAI] mic permission granted=false", "notification Microphone access required"},
       "",
       {}},
      {"start speech times out",
       [](auto& t) { t.pair.setSilent(link::Role::phone, true); },
       5s,
       {"[WatchAI] startSpeechSession failed: timeout", "notification iPhone needed"},
       "failure",
       {}},
      {"the phone refuses speech",
       [](auto& t) {
         t.answers[wire::text(wire::Action::startSpeech)] = {
             {key::speechError, "Speech recognition is unavailable"}};
       },
       0s,
       {"notification Speech recognition is unavailable",
        "[WatchAI] startSpeechSession failed: malformedReply",
        "notification An error occurred, please try again later"},
       "failure",
       {start}},
      {"the microphone does not start",
       [](auto& t) {
         t.streamer->startError = audio::AudioError{"WatchAudioStreamer", -1, "Invalid input format"};
       },
       0s,
       {"[WatchAI] startSpeechSession ack received",
        "[WatchAI] streamer.start failed: \"Invalid input format\" (WatchAudioStreamer -1)",
        "notification An error occurred, please try again later"},
       "failure",
       {start, stop}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Flow t;
    c.arrange(t);
    t.model->viewAppeared();
    t.clock.advance(c.wait);
    EXPECT_EQ(t.model->phase(), Phase::input);
    ASSERT_GE(t.log.size(), c.tail.size());
    EXPECT_EQ(std::vector<std::string>(t.log.end() - static_cast<std::ptrdiff_t>(c.tail.size()), t.log.end()),
              c.tail);
    EXPECT_EQ(t.haptics.playedNames(), c.haptics);
    if (!c.phone.empty()) {
      EXPECT_EQ(t.phoneMessages(), c.phone);
    }
  }
}

TEST_F(WatchAICreationFlowTest, WithoutTheLinkOpeningStartsNothingAndTheMicrophoneAsksForTheIPhone) {
  pair.setReachable(false);
  clock.settle();
  model->viewAppeared();
  clock.settle();
  EXPECT_EQ(model->notification(), std::nullopt);
  EXPECT_TRUE(log.empty());
  model->toggleStreaming();
  clock.settle();
  EXPECT_EQ(model->notification(), "iPhone needed");
  EXPECT_EQ(model->phase(), Phase::input);
  EXPECT_EQ(haptics.playedNames(), "");
}

TEST_F(WatchAICreationFlowTest, ClosingDuringCaptureStopsItAndDropsLaterTranscripts) {
  openStreaming();
  transcript("call");
  model->viewDisappeared();
  EXPECT_FALSE(streamer->isRunning());
  clock.settle();
  EXPECT_EQ(phoneMessages().back(), "message+reply {\"action\": \"stopSpeech\"}");
  transcript("call mum");
  EXPECT_EQ(model->userText(), "call");
  EXPECT_FALSE(session->onTranscript) << "the handlers are removed";
}

TEST_F(WatchAICreationFlowTest, HandlersHoldTheModelWeaklyAndANewModelTakesThemOver) {
  auto second = makeModel();
  std::weak_ptr<WatchAICreationViewModel> first = model;
  model.reset();
  EXPECT_TRUE(first.expired());
  transcript("hello");
  EXPECT_EQ(second->userText(), "hello");
}

TEST_F(WatchAICreationFlowTest, TheExampleAdviceIsChosenOnceFromTheTwelveTexts) {
  std::set<std::string> english;
  for (const auto& key : WatchAICreationViewModel::exampleAdviceKeys())
    english.insert(bundle.localized(key, {"en"}));
  EXPECT_EQ(english.size(), 12u);
  std::set<std::string> seen;
  for (std::uint64_t seed = 0; seed < 200; ++seed) seen.insert(makeModel(seed)->exampleAdvice());
  EXPECT_EQ(seen, english) << "every example can be chosen";
  EXPECT_EQ(makeModel(5)->exampleAdvice(), makeModel(5)->exampleAdvice());
  languages = {"de"};
  EXPECT_EQ(english.count(makeModel(5)->exampleAdvice()), 0u) << "the German table has its own texts";
}

TEST_F(WatchAICreationFlowTest, StartOverClearsTextAndProposalsButKeepsTheMessage) {
  model->setNotification("iPhone needed");
  model->setUserText("A");
  openStreaming();
  model->startOver();
  EXPECT_EQ(model->phase(), Phase::input);
  EXPECT_EQ(model->userText(), "");
  EXPECT_EQ(model->notification(), "iPhone needed");
  EXPECT_TRUE(streamer->isRunning()) << "a running capture is the close button's to stop";
  transcript("B");
  EXPECT_EQ(model->userText(), "B") << "the text before capture is forgotten too";
}

}  // namespace
}  // namespace pellory::watchapp
