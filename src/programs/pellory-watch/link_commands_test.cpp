// The link commands against a scripted phone on the same data folder, run in this process.
#include "programs/pellory-watch/link_commands.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <mutex>
#include <regex>
#include <sstream>
#include <vector>

#include "daymodel/snapshot_json.h"
#include "platform/base/test_bounds.h"
#include "platform/base/test_folder.h"
#include "platform/link/recording_delegate.h"
#include "platform/link/socket_transport.h"
#include "wire/message_vocabulary.h"

namespace pellory::cli {
namespace {

using link::Data;
using link::Dictionary;

struct Outcome {
  int status;
  std::string out, err;
};

const char* kResult = R"({"items":[],"failure":"phoneBusy"})";

class LinkCommandsTest : public ::testing::Test {
 protected:
  base::TestFolder folder;
  const std::filesystem::path& dir = folder.path();
  link::RecordingDelegate phoneLog;
  std::unique_ptr<link::SocketLink> phone;
  std::map<std::string, Dictionary> answers;  // by action; the phone answers nothing else

  LinkCommandsTest() {
    daymodel::WidgetSharable snapshot;
    snapshot.tasks.push_back({"Water plants", "Color-3", "2025-03-05", true, "T7"});
    answers[wire::text(wire::Action::requestSharable)] = {
        {wire::key::widgetSharablePayload, Data{daymodel::encodeWidgetSharable(snapshot)}}};
    answers[wire::text(wire::Action::aiGenerate)] = {{wire::key::aiResultJSON, Data{kResult}}};
    phoneLog.answer = [this](const Dictionary& m) -> std::optional<Dictionary> {
      const auto* action = link::valueAt<std::string>(m, wire::key::action);
      EXPECT_TRUE(action) << "a message without an action: " << link::describe(m);
      auto found = action ? answers.find(*action) : answers.end();
      return found == answers.end() ? std::nullopt : std::optional(found->second);
    };
  }

  void startPhone() {
    phone = link::SocketLink::open(link::Role::phone, dir).value();
    phone->session().setDelegate(&phoneLog);
    phone->session().activate();
    ASSERT_TRUE(phoneLog.waitFor("activated 2"));
  }

  // The line for a phone that does not serve: its advice runs the server on this folder.
  std::string notServing() const {
    return "the phone is not reachable; is `" PELLORY_BINARY " phone serve --data-dir " + dir.string() +
           "` running? (notReachable)";
  }

  Outcome run(std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), {"pellory", "link"});
    // A wait of a few seconds unless the test sets one: every answer of these tests comes well within it,
    // and a phone that does not answer fails the test in that time.
    arguments.insert(arguments.end(), {"--data-dir", dir.string()});
    if (std::find(arguments.begin(), arguments.end(), "--wait") == arguments.end()) {
      const auto wait = std::chrono::duration_cast<std::chrono::seconds>(base::kStepBound);
      arguments.insert(arguments.end(), {"--wait", std::to_string(wait.count())});
    }
    std::vector<const char*> argv;
    for (const auto& argument : arguments) argv.push_back(argument.c_str());
    std::ostringstream out, err;
    const CommandOutput output{out, err};
    CLI::App app;
    registerLinkCommands(app, output);
    const int status = runCommandLine(app, static_cast<int>(argv.size()), argv.data(), output);
    return {status, out.str(), err.str()};
  }
};

TEST_F(LinkCommandsTest, WithoutAPhoneRequestsFailAndActionsAreQueued) {
  const std::vector<std::pair<std::vector<std::string>, Outcome>> cases = {
      {{"status"}, {0, "{\"activationState\":2,\"reachable\":false,\"queuedUserInfo\":0}\n", ""}},
      {{"send-action", "toggleTask", "--object-id", "T1"},
       {0,
        R"({"action":"toggleTask","objectID":"T1","transport":"userInfo","reason":"phone not reachable"})"
        "\n",
        ""}},
      {{"status"}, {0, "{\"activationState\":2,\"reachable\":false,\"queuedUserInfo\":1}\n", ""}},
      {{"ai-generate", "read more"}, {1, "", "pellory: " + notServing() + "\n"}},
      {{"request-sharable"}, {1, "", "pellory: no snapshot came: " + notServing() + "\n"}},
      {{"send-action", "toggleGoalDay", "--object-id", "G1"},
       {2, "", "pellory: --day-key: toggleGoalDay needs a day (see --help)\n"}},
      {{"send-action", "toggleTask", "--object-id", "T1", "--day-key", "2025-03-05"},
       {2, "", "pellory: --day-key: only toggleGoalDay takes a day (see --help)\n"}},
      {{"send-action", "toggleGoalToday", "--object-id", "G1"},
       {1, "", "pellory: ACTION: expected toggleTask or toggleGoalDay, not \"toggleGoalToday\"\n"}},
  };
  for (const auto& [arguments, expected] : cases) {
    const Outcome outcome = run(arguments);
    EXPECT_EQ(outcome.status, expected.status) << arguments.front();
    EXPECT_EQ(outcome.out, expected.out) << arguments.front();
    EXPECT_EQ(outcome.err, expected.err) << arguments.front();
  }
}

TEST_F(LinkCommandsTest, WithThePhoneRepliesArePrintedAndTheQueueIsDeliveredOnce) {
  run({"send-action", "toggleGoalDay", "--object-id", "G1", "--day-key", "2025-03-05"});
  startPhone();
  EXPECT_EQ(
      run({"request-sharable"}).out,
      R"({"tasks":[{"title":"Water plants","color":"Color-3","completionDayString":"2025-03-05","isDone":true,)"
      R"("objectIDString":"T7"}],"goals":[],"needUpdateCoredata":false,)"
      R"("settings":{"completedToBottom":true,"hideCompleted":false}})"
      "\n");
  // An answer that carries a failure is printed, and the command fails with it.
  const Outcome generated = run({"ai-generate", "read more"});
  EXPECT_EQ(generated.out, std::string(kResult) + "\n") << generated.err;
  EXPECT_EQ(generated.status, 1);
  EXPECT_EQ(generated.err,
            "pellory: the phone's AI service made no proposals: the phone is busy (phoneBusy)\n");
  EXPECT_EQ(run({"send-action", "toggleTask", "--object-id", "T1"}).out,
            R"({"action":"toggleTask","objectID":"T1","transport":"interactiveMessage"})"
            "\n");
  EXPECT_EQ(run({"status"}).out, "{\"activationState\":2,\"reachable\":true,\"queuedUserInfo\":0}\n");
  const auto lines = phoneLog.lines();
  EXPECT_EQ(std::count(
                lines.begin(), lines.end(),
                "userInfo {\"action\": \"toggleGoalDay\", \"dayKey\": \"2025-03-05\", \"objectID\": \"G1\"}"),
            1);
  EXPECT_EQ(
      std::count(lines.begin(), lines.end(), "message {\"action\": \"toggleTask\", \"objectID\": \"T1\"}"),
      1);
}

// Each failure the AI service can answer with is printed as it came, and ends the command with exit 1 and
// one line; an answer with no proposals and no failure is no failure.
TEST_F(LinkCommandsTest, AnAIAnswerThatCarriesAFailureExitsOneWithItsLine) {
  startPhone();
  const std::pair<const char*, const char*> cases[] = {
      {R"({"items":[],"failure":"rateLimit"})", "too many requests for now (rateLimit)"},
      {R"({"items":[],"failure":"generationError"})", "it failed to generate them (generationError)"},
      {R"({"items":[],"failure":"phoneBusy"})", "the phone is busy (phoneBusy)"},
      {R"({"items":[]})", nullptr},
  };
  for (const auto& [result, line] : cases) {
    answers[wire::text(wire::Action::aiGenerate)] = {{wire::key::aiResultJSON, Data{result}}};
    const Outcome outcome = run({"ai-generate", "read more"});
    EXPECT_EQ(outcome.out, std::string(result) + "\n");
    EXPECT_EQ(outcome.status, line ? 1 : 0) << result;
    EXPECT_EQ(outcome.err,
              line ? "pellory: the phone's AI service made no proposals: " + std::string(line) + "\n" : "");
  }
}

TEST_F(LinkCommandsTest, UnreadableRepliesAreReported) {
  answers[wire::text(wire::Action::aiGenerate)] = {{wire::key::aiResultJSON, "not binary"}};
  answers[wire::text(wire::Action::requestSharable)] = {{wire::key::widgetSharablePayload, Data{"{}"}}};
  startPhone();
  EXPECT_EQ(run({"ai-generate", "x"}).err,
            "pellory: the phone's answer could not be read (malformedReply)\n");
  EXPECT_EQ(run({"request-sharable"}).err,
            "pellory: no snapshot came: the phone's reply holds no readable snapshot\n");
}

std::string snapshotJSON(const std::string& title) {
  daymodel::WidgetSharable snapshot;
  snapshot.tasks.push_back({title, "Color-3", "2025-03-05", false, "T1"});
  return daymodel::encodeWidgetSharable(snapshot);
}

TEST_F(LinkCommandsTest, ASnapshotTooLargeForTheReplyComesAsAFile) {
  const Dictionary sentAsFile{{wire::key::fileContent, wire::key::widgetSharablePayload}};
  const std::filesystem::path file = dir / "snapshot.json";
  std::ofstream(file) << snapshotJSON(std::string(2 * link::kApplicationContextLimit, 'x'));
  answers[wire::text(wire::Action::requestSharable)] = {
      {wire::key::error, "too large"}, {wire::key::fileContent, wire::key::widgetSharablePayload}};
  startPhone();
  phoneLog.answer = [this, file, sentAsFile, answer = phoneLog.answer](const Dictionary& m) {
    EXPECT_FALSE(phone->session().transferFile(file, sentAsFile));
    return answer(m);
  };
  const Outcome outcome = run({"request-sharable"});
  EXPECT_EQ(outcome.status, 0) << outcome.err;
  EXPECT_EQ(outcome.out, snapshotJSON(std::string(2 * link::kApplicationContextLimit, 'x')) + "\n");
}

TEST_F(LinkCommandsTest, WithThePhoneAwayTheOlderApplicationContextIsPrintedAndSaidToBeOlder) {
  startPhone();
  ASSERT_FALSE(phone->session().updateApplicationContext(
      {{wire::key::widgetSharablePayload, Data{snapshotJSON("From before")}}}));
  EXPECT_EQ(run({"request-sharable"}).status, 0);  // the watch takes the context on connecting
  phone.reset();
  const Outcome outcome = run({"request-sharable"});
  EXPECT_EQ(outcome.status, 3);
  EXPECT_EQ(outcome.out, snapshotJSON("From before") + "\n");
  EXPECT_TRUE(std::regex_match(
      outcome.err, std::regex("pellory: this is the older application context, received at "
                              "\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\dZ; no fresh snapshot came: " +
                              std::regex_replace(notServing(), std::regex("[()?.]"), "\\$&") + "\n")))
      << outcome.err;
}

// A phone that hears every request and answers none: it keeps the responders, so the watch sees silence.
class SilentPhone : public link::RecordingDelegate {
 public:
  void didReceiveMessageWithReply(const Dictionary& message, link::MessageResponder reply) override {
    RecordingDelegate::didReceiveMessageWithReply(message, reply);  // logged; unanswered, as answer is unset
    const std::lock_guard lock(mutex_);
    held_.push_back(std::move(reply));
  }

 private:
  std::mutex mutex_;
  std::vector<link::MessageResponder> held_;
};

// The AI request has its own limit of 30 s; --wait gives up sooner, and says after how long.
TEST_F(LinkCommandsTest, WaitAppliesToTheAIRequestToo) {
  SilentPhone silent;
  phone = link::SocketLink::open(link::Role::phone, dir).value();
  phone->session().setDelegate(&silent);
  phone->session().activate();
  ASSERT_TRUE(silent.waitFor("activated 2"));
  const Outcome outcome = run({"ai-generate", "read more", "--wait", "0.2"});
  EXPECT_EQ(outcome.status, 1);
  EXPECT_EQ(outcome.out, "");
  EXPECT_EQ(outcome.err, "pellory: the phone did not answer within 0.2 s (timeout)\n");
  phone.reset();
}

}  // namespace
}  // namespace pellory::cli
