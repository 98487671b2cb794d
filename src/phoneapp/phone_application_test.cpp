#include "phoneapp/phone_application.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "phoneapp/testing/phone_test_rig.h"
#include "wire/message_vocabulary.h"

namespace pellory::phoneapp {
namespace {

using namespace std::chrono_literals;
using testing::PhoneTestRig;
using wire::Action;
namespace key = wire::key;

// The watch's end: sends a message and keeps what came back as one line.
struct Exchange {
  std::vector<std::string> replies;
  void send(PhoneTestRig& rig, const link::Dictionary& message) {
    rig.pair.watch().sendMessage(
        message, [this](const link::Dictionary& reply) { replies.push_back(link::describe(reply)); },
        [this](const link::LinkError& error) { replies.push_back("error " + link::describe(error)); });
  }
};

std::string payloadTitles(const link::Dictionary& message) {
  const link::Data* payload = link::valueAt<link::Data>(message, key::widgetSharablePayload);
  if (!payload) return "no payload";
  auto snapshot = daymodel::decodeWidgetSharable(payload->bytes);
  if (!snapshot) return "undecodable";
  std::string titles;
  for (const auto& task : snapshot->tasks) titles += task.title + (task.isDone ? "+ " : "- ");
  for (const auto& goal : snapshot->goals)
    titles += goal.title + (goal.doneDays.isDone("2027-03-03") ? "+ " : "- ");
  return titles;
}

link::Data chunkOf(std::size_t samples) {
  return link::Data{std::string(samples * 4, '\0')};
}

TEST(PhoneApplication, AnswersASnapshotRequestWithTheCurrentSnapshot) {
  PhoneTestRig rig;
  rig.addTask("Buy milk");
  link::Dictionary reply;
  rig.pair.watch().sendMessage(
      {{key::action, wire::text(Action::requestSharable)}}, [&](const link::Dictionary& r) { reply = r; },
      nullptr);
  rig.clock.settle();
  EXPECT_EQ(payloadTitles(reply), "Buy milk- ");
}

TEST(PhoneApplication, PushesEveryPublishedSnapshotToTheWatch) {
  PhoneTestRig rig;
  rig.addTask("Buy milk");
  rig.clock.settle();
  auto lines = rig.watch.lines();
  EXPECT_NE(std::find_if(
                lines.begin(), lines.end(),
                [](const std::string& l) { return l.rfind("message {\"widgetSharablePayload\"", 0) == 0; }),
            lines.end())
      << rig.watch.joined();
  EXPECT_EQ(payloadTitles(rig.pair.watch().receivedApplicationContext()), "Buy milk- ");
}

// Every short-lived watch command leaves with a push in flight; that is no failure of the push.
TEST(PhoneApplication, AWatchGoneWithPushesInFlightIsNotedOncePerDisconnection) {
  PhoneTestRig rig;
  rig.clock.settle();
  rig.pair.setDelay(1s);
  for (int round = 0; round < 2; ++round) {
    rig.addTask("Buy milk");
    rig.addTask("Pay rent");
    rig.pair.setReachable(false);
    rig.clock.settle();
    rig.pair.setReachable(true);
    rig.clock.settle();
  }
  EXPECT_EQ(std::count(rig.log.begin(), rig.log.end(), "watch not connected; it will ask on reconnecting"), 2)
      << ::testing::PrintToString(rig.log);
  EXPECT_EQ(std::count_if(rig.log.begin(), rig.log.end(),
                          [](const std::string& line) { return line.starts_with("snapshot push failed"); }),
            0);
}

TEST(PhoneApplication, AYearOfTenDailyHabitsReachesTheWatchCutToTheDaysItCanShow) {
  PhoneTestRig rig;
  std::vector<std::string> goals;
  for (int i = 0; i < 10; ++i) goals.push_back(rig.addGoal("Habit " + std::to_string(i)));
  const calendar::Instant today = rig.calendar.removeTimeStampSafe(rig.calendar.now());
  ASSERT_TRUE(rig.data->commit([&](PhoneRecords& records) -> base::Status {
    // One transaction for the whole year, as a bulk import would.
    auto saved = records.changeOnce("a year of habits", [&](PhoneRecords& r) -> base::Status {
      for (const std::string& goal : goals) {
        for (int day = -365; day <= 30; ++day) {
          const std::string key = rig.calendar.dayKey(rig.calendar.addingDays(today, day));
          if (base::Status done = r.setGoalDone(goal, key, true); !done) return done;
        }
      }
      return {};
    });
    if (!saved) return saved.error();
    return {};
  }));
  const auto stored = rig.stored();
  ASSERT_TRUE(stored) << stored.error().message;
  ASSERT_EQ(stored->goals.size(), 10u);
  ASSERT_EQ(stored->goals.front().doneDays.size(), 396u) << "the phone's own snapshot keeps it all";
  link::Dictionary reply;
  rig.pair.watch().sendMessage(
      {{"action", "requestSharable"}}, [&](const link::Dictionary& r) { reply = r; }, nullptr);
  rig.clock.settle();
  for (const link::Dictionary& sent : {reply, rig.pair.watch().receivedApplicationContext()}) {
    const link::Data* payload = link::valueAt<link::Data>(sent, "widgetSharablePayload");
    ASSERT_TRUE(payload) << link::describe(sent);
    const auto decoded = daymodel::decodeWidgetSharable(payload->bytes);
    ASSERT_TRUE(decoded) << decoded.error().message;
    const daymodel::WidgetSharable& snapshot = *decoded;
    EXPECT_EQ(snapshot.goals.size(), 10u);
    EXPECT_EQ(snapshot.goals.front().doneDays.size(), 22u) << "two weeks back, today, one week ahead";
    EXPECT_TRUE(snapshot.goals.front().doneDays.isDone("2027-02-17"));
    EXPECT_FALSE(snapshot.goals.front().doneDays.find("2027-02-16"));
    EXPECT_TRUE(snapshot.goals.front().doneDays.isDone("2027-03-10"));
  }
}

// Cut by their days, not their text: keys of the days in other digits or another calendar reach the
// watch too, which shows them as the same days.
TEST(PhoneApplication, TheWatchIsSentTheDaysItCanShowWhateverDigitsOrCalendarWroteThem) {
  PhoneTestRig rig;
  daymodel::WidgetSharable snapshot;
  daymodel::WidgetSharable::Goal goal{"Run", "Color-1", {}, "G1", std::nullopt};
  for (const char* key :
       {"2027-03-03", "٢٠٢٧-٠٣-٠٢", "2570-03-01", "۱۴۰۵-۱۲-۱۲", "٢٠٢٧-٠١-٠١", "2026-03-03", "x"}) {
    goal.doneDays.set(key, true);
  }
  snapshot.goals = {goal};
  const auto sent = daymodel::decodeWidgetSharable(snapshotForWatch(snapshot, rig.calendar));
  ASSERT_TRUE(sent) << sent.error().message;
  std::vector<std::string> kept;
  sent->goals.at(0).doneDays.forEach([&](std::string_view key, bool) { kept.emplace_back(key); });
  std::ranges::sort(kept);
  EXPECT_EQ(kept, (std::vector<std::string>{"2027-03-03", "2570-03-01", "٢٠٢٧-٠٣-٠٢", "۱۴۰۵-۱۲-۱۲"}));
}

// Many tasks with long titles: over every message and context limit however the history is cut.
void addManyLongTasks(PhoneTestRig& rig) {
  ASSERT_TRUE(rig.data->commit([&](PhoneRecords& records) -> base::Status {
    for (int i = 0; i < 120; ++i) {
      auto added = records.addTask(
          {"Task " + std::to_string(i) + std::string(2500, '.'), "Color-1", rig.calendar.now()});
      if (!added) return added.error();
    }
    return {};
  }));
}

TEST(PhoneApplication,
     ASnapshotTooLargeForTheLinkGoesAsAFileOnceAcrossADisconnectAndTheContextHoldsNoOlderOne) {
  PhoneTestRig rig;
  rig.addTask("Buy milk");
  rig.clock.settle();
  rig.pair.setDelay(1ms);
  addManyLongTasks(rig);
  const std::string sent = snapshotForWatch(rig.published(), rig.calendar);
  ASSERT_GT(sent.size(), link::kApplicationContextLimit);
  const std::string fileLine =
      "file {\"fileContent\": \"widgetSharablePayload\"} " + link::RecordingDelegate::contentText(sent);
  rig.clock.advance(3ms);  // part of the file is across
  rig.pair.setReachable(false);
  rig.clock.settle();
  rig.pair.setReachable(true);  // the phone pushes again: the same file, which is still on its way
  rig.clock.advance(1s);
  const auto received = [&] {
    const auto lines = rig.watch.lines();
    return std::count(lines.begin(), lines.end(), fileLine);
  };
  EXPECT_EQ(received(), 1);
  EXPECT_EQ(std::count(rig.log.begin(), rig.log.end(), "the watch has the snapshot file"), 1)
      << ::testing::PrintToString(rig.log);
  EXPECT_EQ(std::count(rig.log.begin(), rig.log.end(), "the snapshot file on its way is current"), 1);
  EXPECT_EQ(link::describe(rig.pair.watch().receivedApplicationContext()),
            "{\"fileContent\": \"widgetSharablePayload\"}")
      << "not the older snapshot that fitted";
  Exchange asked;
  asked.send(rig, {{key::action, wire::text(Action::requestSharable)}});
  rig.clock.advance(1s);
  EXPECT_EQ(
      asked.replies,
      std::vector<std::string>{
          "{\"error\": \"the snapshot (" +
          std::to_string(
              link::encodeBinaryPlist({{key::widgetSharablePayload, link::Data{sent}}}).value().size()) +
          " bytes) is larger than a reply carries; it comes as a file\", "
          "\"fileContent\": \"widgetSharablePayload\"}"});
  EXPECT_EQ(received(), 2) << "the file the watch asked for";
  EXPECT_EQ(std::count(rig.log.begin(), rig.log.end(), "the watch has the snapshot file"), 2);
}

TEST(PhoneApplication, ASnapshotFileTheWatchRefusesIsLogged) {
  PhoneTestRig rig;
  // A watch whose folder of files others may open takes no file.
  std::filesystem::permissions(rig.folder.path() / "watch-files", std::filesystem::perms::others_read,
                               std::filesystem::perm_options::add);
  rig.pair.restart(link::Role::watch);
  rig.pair.watch().setDelegate(&rig.watch);
  rig.pair.watch().activate();
  addManyLongTasks(rig);
  rig.clock.advance(1s);
  EXPECT_EQ(std::count(rig.log.begin(), rig.log.end(),
                       "the watch did not take the snapshot file: fileAccessDenied (7013): the peer refused "
                       "the file"),
            1)
      << ::testing::PrintToString(rig.log);
  EXPECT_TRUE(rig.pair.phone().outstandingFileTransfers().empty());
}

TEST(PhoneApplication, ASnapshotFileThatCannotBeSentIsNotPromisedInTheReply) {
  PhoneTestRig rig;
  // The folder the file is written in first is open to others, so it is refused.
  std::filesystem::create_directory(rig.folder.path() / "tmp");
  std::filesystem::permissions(rig.folder.path() / "tmp", std::filesystem::perms::others_read,
                               std::filesystem::perm_options::add);
  addManyLongTasks(rig);
  rig.clock.advance(1s);
  Exchange asked;
  asked.send(rig, {{key::action, wire::text(Action::requestSharable)}});
  rig.clock.advance(1s);
  ASSERT_EQ(asked.replies.size(), 1u);
  EXPECT_NE(
      asked.replies.front().find("is larger than a reply carries; the file could not be sent: refusing the"),
      std::string::npos)
      << asked.replies.front();
  EXPECT_EQ(asked.replies.front().find("fileContent"), std::string::npos) << asked.replies.front();
  EXPECT_TRUE(rig.pair.phone().outstandingFileTransfers().empty());
}

TEST(PhoneApplication, AppliesWatchTogglesByEveryTransportAndPushes) {
  PhoneTestRig rig;
  std::string task = rig.addTask("Buy milk");
  std::string goal = rig.addGoal("Read");
  rig.pair.watch().sendMessage({{key::action, wire::text(Action::toggleTask)}, {key::objectID, task}},
                               nullptr, nullptr);
  ASSERT_FALSE(rig.pair.watch().transferUserInfo({{key::action, wire::text(Action::toggleGoalDay)},
                                                  {key::objectID, goal},
                                                  {key::dayKey, "2027-03-03"}}));
  rig.clock.settle();
  EXPECT_EQ(payloadTitles(rig.pair.watch().receivedApplicationContext()), "Buy milk+ Read+ ");
  EXPECT_TRUE(rig.published().tasks[0].isDone);
}

// The phone pushed its snapshot the moment the watch was back, before the ticks the watch had queued while
// away: the watch showed them undone until the next push.
TEST(PhoneApplication, AWatchThatComesBackIsPushedASnapshotWithTheTicksItQueuedWhileAway) {
  struct Pushes : link::RecordingDelegate {
    std::vector<std::string> titles;
    void didReceiveMessage(const link::Dictionary& message) override {
      titles.push_back(payloadTitles(message));
    }
  } pushes;
  PhoneTestRig rig;
  const std::string task = rig.addTask("Buy milk");
  rig.pair.setReachable(false);
  rig.clock.settle();
  ASSERT_FALSE(rig.pair.watch().transferUserInfo(
      {{key::action, wire::text(Action::toggleTask)}, {key::objectID, task}}));
  rig.pair.watch().setDelegate(&pushes);
  rig.pair.setReachable(true);
  rig.clock.settle();
  ASSERT_FALSE(pushes.titles.empty());
  EXPECT_EQ(pushes.titles, std::vector<std::string>(pushes.titles.size(), "Buy milk+ "));
  EXPECT_TRUE(rig.published().tasks[0].isDone);
}

// A tick the phone could not save is not acknowledged: the watch keeps it and it is applied, once, when
// the phone can save again. A tick of an item that is not there is taken: it would never apply.
TEST(PhoneApplication, ATickThatCouldNotBeSavedComesAgainAndIsAppliedOnce) {
  PhoneTestRig rig;
  const std::string task = rig.addTask("Buy milk");
  const link::Dictionary tick{{key::action, wire::text(Action::toggleTask)}, {key::objectID, task}};
  rig.appGroup.setFailing(true);
  ASSERT_FALSE(rig.pair.watch().transferUserInfo(tick));
  std::vector<std::string> messageErrors;
  rig.pair.watch().sendMessage(
      tick, nullptr, [&](const link::LinkError& error) { messageErrors.push_back(link::describe(error)); });
  rig.clock.settle();
  EXPECT_FALSE(rig.published().tasks[0].isDone);
  EXPECT_EQ(rig.pair.watch().outstandingUserInfoTransfers(), 1u);
  ASSERT_EQ(messageErrors.size(), 1u);
  EXPECT_NE(messageErrors[0].find("7014"), std::string::npos) << messageErrors[0];

  rig.appGroup.setFailing(false);
  rig.pair.setReachable(false);
  rig.clock.settle();
  rig.pair.setReachable(true);
  rig.clock.settle();
  EXPECT_TRUE(rig.published().tasks[0].isDone) << "applied once: twice would flip it back";
  EXPECT_EQ(rig.pair.watch().outstandingUserInfoTransfers(), 0u);

  ASSERT_FALSE(rig.pair.watch().transferUserInfo(
      {{key::action, wire::text(Action::toggleTask)}, {key::objectID, "no such task"}}));
  rig.clock.settle();
  EXPECT_EQ(rig.pair.watch().outstandingUserInfoTransfers(), 0u);
}

TEST(PhoneApplication, CreatesAddedAIItemsAndPushes) {
  PhoneTestRig rig;
  wire::WatchAIResult proposals = rig.ai.propose("buy milk today and read every day");
  rig.pair.watch().sendMessage({{key::action, wire::text(Action::aiAddAll)},
                                {key::aiItemsJSON, link::Data{wire::encodeWatchAIItems(proposals.items)}}},
                               nullptr, nullptr);
  rig.clock.settle();
  EXPECT_EQ(payloadTitles(rig.pair.watch().receivedApplicationContext()), "Buy milk- Read- ");
  EXPECT_EQ(rig.published().tasks[0].completionDayString, "2027-03-03");
  EXPECT_FALSE(rig.published().goals[0].activeDays) << "every day";
}

struct GenerateCase {
  AIAnswerMode mode;
  std::vector<std::pair<runloop::Duration, std::size_t>> repliesBy;  // after this long, this many replies
};

class Generate : public ::testing::TestWithParam<GenerateCase> {};

TEST_P(Generate, RepliesWhenTheModeSays) {
  PhoneTestRig rig(GetParam().mode);
  Exchange exchange;
  exchange.send(rig, {{key::action, wire::text(Action::aiGenerate)}, {key::aiText, "call mom tomorrow"}});
  runloop::Duration elapsed{};
  for (auto [at, count] : GetParam().repliesBy) {
    rig.clock.advance(at - elapsed);
    elapsed = at;
    EXPECT_EQ(exchange.replies.size(), count)
        << "after " << std::chrono::duration_cast<std::chrono::seconds>(at).count() << " s";
  }
}

INSTANTIATE_TEST_SUITE_P(Modes, Generate,
                         ::testing::Values(GenerateCase{AIAnswerMode::proposals, {{0s, 1}}},
                                           GenerateCase{AIAnswerMode::noAnswer, {{30s, 0}, {120s, 0}}},
                                           GenerateCase{AIAnswerMode::lateAnswer, {{30s, 0}, {31s, 1}}}));

TEST(PhoneApplication, TheAIReplyHoldsTheProposals) {
  PhoneTestRig rig;
  link::Dictionary reply;
  rig.pair.watch().sendMessage(
      {{key::action, wire::text(Action::aiGenerate)}, {key::aiText, "call mom tomorrow"}},
      [&](const link::Dictionary& r) { reply = r; }, nullptr);
  rig.clock.settle();
  const link::Data* json = link::valueAt<link::Data>(reply, key::aiResultJSON);
  ASSERT_TRUE(json);
  auto result = wire::decodeWatchAIResult(json->bytes);
  ASSERT_TRUE(result) << result.error().message;
  ASSERT_EQ(result->items.size(), 1u);
  EXPECT_EQ(result->items[0].title, "Call mom");
}

TEST(PhoneApplication, StreamsTranscriptsBetweenStartAndStop) {
  PhoneTestRig rig;
  Exchange exchange;
  exchange.send(rig, {{key::action, wire::text(Action::startSpeech)}, {key::locale, "en_US"}});
  rig.clock.settle();
  for (int chunk = 0; chunk < 3; ++chunk) rig.pair.watch().sendMessageData(chunkOf(1600), nullptr, nullptr);
  rig.clock.settle();
  exchange.send(rig, {{key::action, wire::text(Action::stopSpeech)}});
  rig.clock.settle();
  EXPECT_EQ(exchange.replies,
            (std::vector<std::string>{"{\"speechReady\": true}", "{\"speechStopped\": true}"}));
  std::string transcripts;
  for (const std::string& line : rig.watch.lines()) {
    if (line.find("transcript") != std::string::npos) transcripts += line + "\n";
  }
  EXPECT_EQ(
      transcripts,
      "message {\"action\": \"transcript\", \"isFinal\": false, \"transcript\": \"buy\"}\n"
      "message {\"action\": \"transcript\", \"isFinal\": false, \"transcript\": \"buy milk\"}\n"
      "message {\"action\": \"transcript\", \"isFinal\": false, \"transcript\": \"buy milk tomorrow\"}\n"
      "message {\"action\": \"transcript\", \"isFinal\": true, \"transcript\": \"buy milk tomorrow\"}\n");
}

TEST(PhoneApplication, RefusesSpeechInPlainWordsWhenNoRecogniserLoads) {
  PhoneTestRig rig;
  rig.openRecognizer = [] {
    return base::Result<std::unique_ptr<SpeechRecognizer>>(
        base::Error{"no English acoustic model at /nowhere"});
  };
  Exchange exchange;
  exchange.send(rig, {{key::action, wire::text(Action::startSpeech)}, {key::locale, "en_US"}});
  rig.pair.watch().sendMessageData(chunkOf(1600), nullptr, nullptr);
  rig.clock.settle();
  EXPECT_EQ(exchange.replies,
            std::vector<std::string>{"{\"speechError\": \"Speech recognition is not available: no "
                                     "English acoustic model at /nowhere\"}"});
}

TEST(PhoneApplication, AnswersMessagesItDoesNotUnderstand) {
  PhoneTestRig rig;
  Exchange exchange;
  exchange.send(rig, {{key::action, wire::text(Action::toggleGoalToday)}, {key::objectID, "G1"}});
  exchange.send(rig, {{"note", "no action"}});
  exchange.send(rig, {{key::action, wire::text(Action::toggleTask)},
                      {key::objectID, "x-coredata://nowhere/TaskEntity/p1"}});
  rig.clock.settle();
  EXPECT_EQ(exchange.replies, (std::vector<std::string>{"{\"error\": \"not understood: toggleGoalToday\"}",
                                                        "{\"error\": \"the message has no action\"}", "{}"}));
  EXPECT_EQ(rig.log.back(),
            "toggleTask failed: no task with the identity x-coredata://nowhere/TaskEntity/p1");
}

TEST(AudioChunk, IsReadAsLittleEndianFloatsIgnoringAPartialSample) {
  float values[] = {0.5f, -1.0f};
  std::string bytes(reinterpret_cast<const char*>(values), sizeof values);  // this machine is little-endian
  bytes += "\x01\x02";
  EXPECT_EQ(samplesOfAudioChunk(bytes), (std::vector<float>{0.5f, -1.0f}));
}

}  // namespace
}  // namespace pellory::phoneapp
