#include "cli/link_commands.h"

#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <memory>

#include "cli/cli_options.h"
#include "cli/watch_link_client.h"
#include "daymodel/snapshot_json.h"
#include "platform/runloop/task.h"
#include "wire/message_vocabulary.h"

namespace pellory::cli {
namespace {

using namespace std::chrono_literals;

struct LinkArguments {
  DataDirOption dataDir;
  double answerSeconds = 10;  // how long to wait for a phone that is there but slow to answer

  std::chrono::milliseconds answerLimit() const {
    return std::chrono::milliseconds(static_cast<std::int64_t>(answerSeconds * 1000));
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

void requestSharable(const LinkArguments& arguments, const CommandOutput& output) {
  auto client = WatchLinkClient::open(arguments.dataDir.folder());
  if (!client->link().isReachable()) throw CommandError("no snapshot came: the phone is not reachable");
  // Activation already asked the phone for a snapshot; its reply is what this command waits for.
  if (!client->settle(arguments.answerLimit()))
    throw CommandError("no snapshot came: the phone did not answer in time");
  if (!client->latestSnapshot()) {
    throw CommandError("no snapshot came: the phone's answer held no readable snapshot");
  }
  output.out << daymodel::encodeWidgetSharable(*client->latestSnapshot()) << "\n";
}

void sendAction(const LinkArguments& arguments, const CommandOutput& output) {
  const auto action = wire::actionNamed(arguments.action);
  const bool withDay = action == wire::Action::toggleGoalDay;
  if (action != wire::Action::toggleTask && !withDay) {
    throw CLI::ValidationError("ACTION", "must be toggleTask or toggleGoalDay");
  }
  if (withDay == arguments.dayKey.empty()) {
    throw CLI::ValidationError("--day-key",
                               withDay ? "toggleGoalDay needs --day-key" : "only toggleGoalDay takes a day");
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
    throw CommandError("not sent: " + route->reason);
  if (!settled) output.err << "pellory: the phone has not acknowledged the message yet\n";
  output.out << jsonObject([&](JsonWriter& writer) {
    member(writer, wire::key::action, arguments.action);
    member(writer, wire::key::objectID, arguments.objectID);
    if (withDay) member(writer, wire::key::dayKey, arguments.dayKey);
    member(writer, "transport",
           route->transport == watchapp::WatchSession::Route::Transport::interactiveMessage
               ? "interactiveMessage"
               : "userInfo");
    if (!route->reason.empty()) member(writer, "reason", route->reason);
  }) << "\n";
}

void aiGenerate(const LinkArguments& arguments, const CommandOutput& output) {
  auto client = WatchLinkClient::open(arguments.dataDir.folder());
  std::optional<watchapp::WatchSession::Outcome<wire::WatchAIResult>> outcome;
  runloop::spawn<watchapp::WatchSession::Outcome<wire::WatchAIResult>>(
      client->watch().requestAIGenerate(arguments.text), [&](auto result) { outcome = std::move(result); });
  // The request's own 30 s limit ends it; the margin only guards against a queue that stops turning.
  client->runUntil([&] { return outcome.has_value(); }, watchapp::WatchSession::kAIGenerateLimit + 5s);
  if (!outcome) throw CommandError("timeout");
  if (const auto* failure = std::get_if<watchapp::WatchSession::Failure>(&*outcome))
    throw CommandError(describe(*failure));
  output.out << wire::encodeWatchAIResult(std::get<wire::WatchAIResult>(*outcome)) << "\n";
}

void status(const LinkArguments& arguments, const CommandOutput& output) {
  auto client = WatchLinkClient::open(arguments.dataDir.folder());
  client->settle(arguments.answerLimit());
  output.out << jsonObject([&](JsonWriter& writer) {
    writer.Key("activationState");
    writer.Int(static_cast<int>(client->link().activationState()));
    writer.Key("reachable");
    writer.Bool(client->link().isReachable());
    writer.Key("queuedUserInfo");
    writer.Uint64(client->link().outstandingUserInfoTransfers());
  }) << "\n";
}

}  // namespace

void registerLinkCommands(CLI::App& app, const CommandOutput& output) {
  CLI::App* group =
      app.add_subcommand("link", "The watch's end of the phone–watch link, for people and scripts");
  group->require_subcommand(1);
  auto arguments = std::make_shared<LinkArguments>();
  auto add = [&](const char* name, const char* description,
                 void (*run)(const LinkArguments&, const CommandOutput&)) {
    CLI::App* command = group->add_subcommand(name, description);
    addDataDirOption(*command, arguments->dataDir);
    command->add_option("--wait", arguments->answerSeconds, "Seconds to wait for the phone's answer")
        ->default_val(10)
        ->check(finiteRange(0.001, 3600));
    command->callback([arguments, &output, run] { run(*arguments, output); });
    return command;
  };
  add("request-sharable", "Ask the phone for its snapshot and print it", requestSharable);
  CLI::App* send = add("send-action", "Tell the phone about a tick: toggleTask or toggleGoalDay", sendAction);
  send->add_option("ACTION", arguments->action, "toggleTask or toggleGoalDay")->required();
  send->add_option("--object-id", arguments->objectID, "The task's or goal's objectIDString")->required();
  send->add_option("--day-key", arguments->dayKey, "The day of a goal toggle (yyyy-MM-dd)");
  CLI::App* generate = add("ai-generate", "Ask the phone's AI service for proposals from TEXT", aiGenerate);
  generate->add_option("TEXT", arguments->text, "What the user asked for")->required();
  add("status", "Print the link's activation state, reachability and queued transfers", status);
}

}  // namespace pellory::cli
