#include "programs/pellory-watch/link_commands.h"

#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <algorithm>
#include <memory>
#include <optional>

#include "cli/cli_options.h"
#include "cli/json_output.h"
#include "cli/program_groups.h"
#include "daymodel/snapshot_json.h"
#include "platform/calendar/instant_text.h"
#include "platform/runloop/task.h"
#include "programs/pellory-watch/watch_link_client.h"
#include "wire/message_vocabulary.h"

namespace pellory::cli {
namespace {

using namespace std::chrono_literals;

// How long a command waits for a phone that is there but slow to answer, unless --wait says.
constexpr double kDefaultAnswerSeconds = 10;

struct LinkArguments {
  DataDirOption dataDir;
  JsonOutput json;
  std::optional<double> answerSeconds;  // --wait

  // --wait, or the command's own default.
  std::chrono::milliseconds answerLimit(std::chrono::milliseconds byDefault) const {
    if (!answerSeconds) return byDefault;
    return std::chrono::milliseconds(static_cast<std::int64_t>(*answerSeconds * 1000));
  }
  std::chrono::milliseconds answerLimit() const {
    return answerLimit(std::chrono::milliseconds(static_cast<std::int64_t>(kDefaultAnswerSeconds * 1000)));
  }
  std::string action;
  std::string objectID;
  std::string dayKey;
  std::string text;
};

using JsonWriter = rapidjson::Writer<rapidjson::StringBuffer>;

template <class Fill>
std::string jsonObject(Fill fill) {
  rapidjson::StringBuffer buffer;
  JsonWriter writer(buffer);
  writer.StartObject();
  fill(writer);
  writer.EndObject();
  return std::string(buffer.GetString(), buffer.GetSize());
}

void member(JsonWriter& writer, const char* key, const std::string& value) {
  writer.Key(key);
  writer.String(value.c_str(), static_cast<rapidjson::SizeType>(value.size()));
}

// "0.25 s", "30 s".
std::string secondsText(std::chrono::milliseconds duration) {
  std::string text = std::to_string(duration.count() / 1000);
  if (const auto rest = duration.count() % 1000; rest != 0) {
    std::string fraction = std::to_string(1000 + rest).substr(1);
    fraction.erase(fraction.find_last_not_of('0') + 1);
    text += "." + fraction;
  }
  return text + " s";
}

// One line for a request that failed: what happened, as a sentence, and the error's name.
std::string failureSentence(const watchapp::WatchSession::Failure& failure, std::chrono::milliseconds waited,
                            const DataDirOption& dataDir) {
  if (const auto* error = std::get_if<link::LinkError>(&failure)) {
    return "the link could not carry the request (" + link::describe(*error) + ")";
  }
  switch (std::get<watchapp::WatchSession::AIError>(failure)) {
    case watchapp::WatchSession::AIError::notReachable:
      return "the phone is not reachable; is `" + advisedCommand({"phone", "serve"}, dataDir) +
             "` running? (notReachable)";
    case watchapp::WatchSession::AIError::timeout:
      return "the phone did not answer within " + secondsText(waited) + " (timeout)";
    case watchapp::WatchSession::AIError::malformedReply:
      return "the phone's answer could not be read (malformedReply)";
    case watchapp::WatchSession::AIError::payloadTooLarge:
      return "the request is larger than the link carries (payloadTooLarge)";
  }
  return describe(failure);
}

// One line for an AI answer that carries a failure instead of proposals.
std::string aiFailureSentence(wire::WatchAIResult::Failure failure) {
  switch (failure) {
    case wire::WatchAIResult::Failure::rateLimit:
      return "the phone's AI service made no proposals: too many requests for now (rateLimit)";
    case wire::WatchAIResult::Failure::generationError:
      return "the phone's AI service made no proposals: it failed to generate them (generationError)";
    case wire::WatchAIResult::Failure::phoneBusy:
      return "the phone's AI service made no proposals: the phone is busy (phoneBusy)";
  }
  return "the phone's AI service made no proposals";
}

// In place of a fresh snapshot, the one in the older application context the watch keeps, if it holds one:
// printed, with a line on err that says what it is and from when. Without one, the failure as it is.
[[noreturn]] void printOlderContextElseFail(const LinkArguments& arguments, const CommandOutput& output,
                                            WatchLinkClient& client, const std::string& why) {
  const link::Dictionary context = client.link().receivedApplicationContext();
  const auto* payload = link::valueAt<link::Data>(context, wire::key::widgetSharablePayload);
  if (!payload) throw CommandError("no snapshot came: " + why);
  auto older = daymodel::decodeWidgetSharable(payload->bytes);
  if (!older) throw CommandError("no snapshot came: " + why);
  const auto received = client.link().receivedApplicationContextDate();
  arguments.json.print(output, daymodel::encodeWidgetSharable(*older));
  throw OlderResult(
      "this is the older application context, received " +
      (received ? "at " + calendar::formatInstant(std::chrono::floor<std::chrono::seconds>(*received))
                : std::string("at an unknown time")) +
      "; no fresh snapshot came: " + why);
}

void requestSharable(const LinkArguments& arguments, const CommandOutput& output) {
  using AIError = watchapp::WatchSession::AIError;
  auto client = WatchLinkClient::open(arguments.dataDir.folder());
  const auto failed = [&](const std::string& why) {
    printOlderContextElseFail(arguments, output, *client, why);
  };
  if (!client->link().isReachable()) failed(failureSentence(AIError::notReachable, {}, arguments.dataDir));
  // Activation already asked the phone for a snapshot; its reply is what this command waits for.
  const std::chrono::milliseconds limit = arguments.answerLimit();
  const auto deadline = std::chrono::steady_clock::now() + limit;
  if (!client->settle(limit)) failed(failureSentence(AIError::timeout, limit, arguments.dataDir));
  const auto& missed = client->whyNoSnapshotCame();
  if (!client->latestSnapshot() && missed && missed->comesAsFile) {
    // A snapshot too large for the reply comes as a file, within the same limit, unless the file that
    // came could not be taken or read.
    const auto& fileFailed = client->whySnapshotFileFailed();
    client->runUntil([&] { return client->latestSnapshot() || !client->link().isReachable() || fileFailed; },
                     deadline - std::chrono::steady_clock::now());
    if (!client->latestSnapshot() && fileFailed) {
      // The refusal is on its way to the phone: it goes before the command ends, so both sides know.
      (void)client->settle(std::chrono::seconds(5));
      failed(fileFailed->why);
    }
    if (!client->latestSnapshot()) {
      failed("the phone sends its snapshot as a file, and it did not come within " + secondsText(limit) +
             " (timeout)");
    }
  }
  if (!client->latestSnapshot()) failed(missed ? missed->why : "the phone's reply holds no snapshot");
  arguments.json.print(output, daymodel::encodeWidgetSharable(*client->latestSnapshot()));
}

void sendAction(const LinkArguments& arguments, const CommandOutput& output) {
  const auto action = wire::actionNamed(arguments.action);
  const bool withDay = action == wire::Action::toggleGoalDay;
  if (action != wire::Action::toggleTask && !withDay) {
    throw CommandError("ACTION: expected toggleTask or toggleGoalDay, not \"" + arguments.action + "\"");
  }
  if (arguments.objectID.empty())
    throw CommandError("--object-id: the identifier of a task or goal, not empty");
  if (withDay == arguments.dayKey.empty()) {
    throw UsageError(withDay ? "--day-key: toggleGoalDay needs a day"
                             : "--day-key: only toggleGoalDay takes a day");
  }
  auto client = WatchLinkClient::open(arguments.dataDir.folder());
  std::optional<watchapp::WatchSession::Route> route;
  client->watch().onDeliveryRoute = [&](const watchapp::WatchSession::Route& r) {
    client->mainQueue().post([&route, r] { route = r; });
  };
  client->watch().sendAction(*action, arguments.objectID,
                             withDay ? std::optional<std::string>(arguments.dayKey) : std::nullopt);
  // An interactive message ends with the phone's acknowledgement or a fallback to the queue.
  const bool settled = client->settle(arguments.answerLimit());
  client->runUntil([&] { return route.has_value(); }, 1s);
  client->watch().onDeliveryRoute = nullptr;
  if (!route) throw CommandError("the action was not handed to the link");
  if (route->transport == watchapp::WatchSession::Route::Transport::none)
    throw CommandError("not sent: the link refused the message (" + route->reason + ")");
  if (!settled) {
    output.err << "pellory: the phone has not acknowledged the message within "
               << secondsText(arguments.answerLimit()) << "; it is queued and goes when the phone answers\n";
  }
  arguments.json.print(output, jsonObject([&](JsonWriter& writer) {
                         member(writer, wire::key::action, arguments.action);
                         member(writer, wire::key::objectID, arguments.objectID);
                         if (withDay) member(writer, wire::key::dayKey, arguments.dayKey);
                         member(
                             writer, "transport",
                             route->transport == watchapp::WatchSession::Route::Transport::interactiveMessage
                                 ? "interactiveMessage"
                                 : "userInfo");
                         if (!route->reason.empty()) member(writer, "reason", route->reason);
                       }));
}

void aiGenerate(const LinkArguments& arguments, const CommandOutput& output) {
  auto client = WatchLinkClient::open(arguments.dataDir.folder());
  // The watch's own limit for the request, or a shorter --wait; the request itself ends on it, so that
  // nothing of it is left waiting when the command ends.
  const std::chrono::milliseconds limit = watchapp::WatchSession::kAIGenerateLimit;
  const std::chrono::milliseconds waited = std::min(arguments.answerLimit(limit), limit);
  std::optional<watchapp::WatchSession::Outcome<wire::WatchAIResult>> outcome;
  runloop::spawn<watchapp::WatchSession::Outcome<wire::WatchAIResult>>(
      client->watch().requestAIGenerate(arguments.text, waited),
      [&](auto result) { outcome = std::move(result); });
  // The margin only guards against a queue that stops turning.
  client->runUntil([&] { return outcome.has_value(); }, waited + 5s);
  if (!outcome)
    throw CommandError(failureSentence(watchapp::WatchSession::AIError::timeout, waited, arguments.dataDir));
  if (const auto* failure = std::get_if<watchapp::WatchSession::Failure>(&*outcome))
    throw CommandError(failureSentence(*failure, waited, arguments.dataDir));
  const wire::WatchAIResult& result = std::get<wire::WatchAIResult>(*outcome);
  arguments.json.print(output, wire::encodeWatchAIResult(result));
  // An answer that carries a failure came, and is printed; but no proposals came, which is the command's.
  if (result.failure) throw CommandError(aiFailureSentence(*result.failure));
}

void status(const LinkArguments& arguments, const CommandOutput& output) {
  auto client = WatchLinkClient::open(arguments.dataDir.folder());
  client->settle(arguments.answerLimit());
  arguments.json.print(output, jsonObject([&](JsonWriter& writer) {
                         writer.Key("activationState");
                         writer.Int(static_cast<int>(client->link().activationState()));
                         writer.Key("reachable");
                         writer.Bool(client->link().isReachable());
                         writer.Key("queuedUserInfo");
                         writer.Uint64(client->link().outstandingUserInfoTransfers());
                       }));
}

}  // namespace

void registerLinkCommands(CLI::App& app, const CommandOutput& output) {
  CLI::App* group = addProgramGroup(app, kLinkGroup);
  auto arguments = std::make_shared<LinkArguments>();
  auto add = [&](const char* name, const char* description,
                 void (*run)(const LinkArguments&, const CommandOutput&)) {
    CLI::App* command = group->add_subcommand(name, description);
    addDataDirOption(*command, arguments->dataDir);
    command
        ->add_option("--wait", arguments->answerSeconds,
                     "Seconds to wait for the phone's answer (default 10; ai-generate: its own limit, 30)")
        ->type_name("SECONDS")
        ->check(finiteRange(0.001, 3600));
    arguments->json.addTo(*command);
    command->callback([arguments, output, run] { run(*arguments, output); });
    return command;
  };
  add("request-sharable",
      "Ask the phone for its snapshot and print it. Exit status 3: none came, and the snapshot of the "
      "older application context the watch keeps was printed instead (stderr says from when)",
      requestSharable);
  CLI::App* send = add("send-action", "Tell the phone about a tick: toggleTask or toggleGoalDay", sendAction);
  send->add_option("ACTION", arguments->action, "toggleTask or toggleGoalDay")->required();
  send->add_option("--object-id", arguments->objectID, "The task's or goal's objectIDString")
      ->type_name("ID")
      ->required();
  send->add_option("--day-key", arguments->dayKey, "The day of a goal toggle (yyyy-MM-dd)")->type_name("KEY");
  CLI::App* generate = add("ai-generate", "Ask the phone's AI service for proposals from TEXT", aiGenerate);
  generate->add_option("TEXT", arguments->text, "What the user asked for")->required();
  add("status", "Print the link's activation state, reachability and queued transfers", status);
}

}  // namespace pellory::cli
