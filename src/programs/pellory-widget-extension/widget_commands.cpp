#include "programs/pellory-widget-extension/widget_commands.h"

#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <memory>
#include <optional>
#include <vector>

#include "cli/timeline_json.h"
#include "cli/unread_snapshot.h"
#include "daymodel/snapshot_json.h"
#include "phonewidget/extension_process.h"
#include "phonewidget/persistence_service.h"
#include "phonewidget/provider.h"
#include "phonewidget/update_intents.h"
#include "phonewidget/widget_kinds.h"
#include "platform/intents/intent_runner.h"
#include "platform/widgetkit/extension_resources.h"
#include "platform/widgetkit/timeline_request.h"
#include "platform/widgetkit/widget_center.h"
#include "programs/pellory-widget-extension/phone_widget_view.h"

namespace pellory::cli {
namespace {

using Writer = rapidjson::Writer<rapidjson::StringBuffer>;

void writeSnapshot(Writer& writer, const daymodel::WidgetSharable& snapshot) {
  const std::string json = daymodel::encodeWidgetSharable(snapshot);
  writer.RawValue(json.data(), json.size(), rapidjson::kObjectType);
}

void writeEntriesJson(std::ostream& out, const std::vector<phonewidget::SimpleEntry>& entries,
                      const std::optional<widgetkit::TimelineReloadPolicy>& policy) {
  std::vector<DatedSnapshot> dated;
  for (const phonewidget::SimpleEntry& entry : entries) dated.push_back({entry.date, &entry.widgetSharable});
  writeTimelineJson(out, dated, "widgetSharable", policy);
}

struct RequestArguments {
  std::string request;
  WidgetTargetOptions target;
  ExtensionRunOptions run;

  std::vector<std::string> commandLine() const {
    return joined(joined({"request", request}, commandLineOf(target)), commandLineOf(run));
  }
};

void runRequest(const RequestArguments& arguments, const CommandOutput& output) {
  const widgetkit::TimelineProviderContext context = providerContext(arguments.target);
  startExtensionProcess(arguments.run, output);
  const widgetkit::TimelineRequest request = widgetkit::timelineRequestNamed(arguments.request).value();
  const widgetkit::TimelineAnswer<phonewidget::SimpleEntry> answer =
      widgetkit::askProvider(phonewidget::Provider{}, request, context);
  failOnUnreadSnapshot(
      request, context.isPreview, [] { return phonewidget::PersistenceService::shared().lastLoadStatus(); },
      "widget snapshot");
  arguments.run.json.stream(output,
                            [&](std::ostream& out) { writeEntriesJson(out, answer.entries, answer.policy); });
}

struct PerformArguments {
  std::string intent;
  std::string id;
  bool printSnapshot = false;
  ExtensionRunOptions run;

  std::vector<std::string> commandLine() const {
    std::vector<std::string> words = {"perform", intent, "--id=" + id};
    if (printSnapshot) words.emplace_back("--print-snapshot");
    return joined(std::move(words), commandLineOf(run));
  }
};

// The state the tapped item is in now, as stored: a task's isDone, a goal's value of the day a tap
// toggles (today, under this device's key); null when the snapshot holds no such item. Returns whether it
// holds one.
bool writeItemState(Writer& writer, const daymodel::WidgetSharable& snapshot,
                    const PerformArguments& arguments, const daymodel::DayNames& today) {
  if (arguments.intent == phonewidget::UpdateTaskIntent::kTypeName) {
    for (const daymodel::WidgetSharable::Task& task : snapshot.tasks) {
      if (task.objectIDString != arguments.id) continue;
      writer.StartObject();
      writer.Key("isDone");
      writer.Bool(task.isDone);
      writer.EndObject();
      return true;
    }
  } else {
    for (const daymodel::WidgetSharable::Goal& goal : snapshot.goals) {
      if (goal.objectIDString != arguments.id) continue;
      writer.StartObject();
      writer.Key("dayKey");
      writer.String(today.deviceKey().c_str());
      writer.Key("done");
      writer.Bool(goal.doneDays.isDone(today));
      writer.EndObject();
      return true;
    }
  }
  writer.Null();
  return false;
}

void runPerform(const PerformArguments& arguments, const CommandOutput& output) {
  const std::shared_ptr<intents::HostSoundServices> sounds = startExtensionProcess(arguments.run, output);
  const base::Result<intents::IntentResult> result =
      arguments.intent == phonewidget::UpdateTaskIntent::kTypeName
          ? intents::runIntent(phonewidget::UpdateTaskIntent(arguments.id))
          : intents::runIntent(phonewidget::UpdateGoalIntent(arguments.id));
  if (!result) throw CommandError(result.error().message);

  const widgetkit::ExtensionEnvironment& environment = phonewidget::extensionProcess().environment();
  const base::Result<std::uint64_t> generation =
      widgetkit::WidgetCenter(environment.device.widgetCenterFolder()).reloadGeneration();
  rapidjson::StringBuffer buffer;
  Writer writer(buffer);
  writer.StartObject();
  writer.Key("intent");
  writer.String(arguments.intent.c_str());
  writer.Key("title");
  writer.String(environment
                    .localizedString(arguments.intent == phonewidget::UpdateTaskIntent::kTypeName
                                         ? phonewidget::UpdateTaskIntent::kTitleKey
                                         : phonewidget::UpdateGoalIntent::kTitleKey)
                    .c_str());
  writer.Key("coreDataObjectID");
  writer.String(arguments.id.c_str());
  writer.Key("sounds");
  writer.StartArray();
  for (const intents::SystemSoundID sound : sounds->played()) writer.Uint(sound);
  writer.EndArray();
  writer.Key("reloadGeneration");
  if (generation) {
    writer.Uint64(*generation);
  } else {
    writer.Null();
  }
  // What the tap stored, as the records it was written from; read back only when the tap stored nothing.
  phonewidget::PersistenceService& service = phonewidget::PersistenceService::shared();
  std::shared_ptr<const daymodel::WidgetSharable> stored = service.lastToggledSnapshot();
  if (stored == nullptr)
    stored = std::make_shared<const daymodel::WidgetSharable>(service.loadWidgetSharable());
  writer.Key("item");
  const bool found = writeItemState(writer, *stored, arguments,
                                    daymodel::DayNames(environment.calendar, environment.calendar.now()));
  if (arguments.printSnapshot) {
    writer.Key("widgetSharable");
    writeSnapshot(writer, *stored);
  }
  writer.EndObject();
  arguments.run.json.print(output, std::string_view(buffer.GetString(), buffer.GetSize()));
  // The intent ran as the platform runs it, but a tap that flipped nothing is no success for whoever
  // typed the identity.
  if (!found) {
    const bool task = arguments.intent == phonewidget::UpdateTaskIntent::kTypeName;
    throw CommandError(std::string("the widget snapshot holds no ") + (task ? "task" : "goal") +
                       " with the objectIDString \"" + arguments.id + "\"; nothing was flipped (" +
                       (task ? "UpdateTaskIntent is for tasks" : "UpdateGoalIntent is for goals") + "; `" +
                       advisedCommand({"phone", "list"}, arguments.run.dataDir) + "` shows the identities)");
  }
}

}  // namespace

void addExtensionRunOptions(CLI::App& command, ExtensionRunOptions& options) {
  addDataDirOption(command, options.dataDir);
  addCalendarOptions(command, options.calendar);
  addLanguagesOption(command, options.calendar);
  options.json.addTo(command);
}

std::vector<std::string> commandLineOf(const ExtensionRunOptions& options) {
  return joined(joined(commandLineOf(options.dataDir), commandLineOf(options.calendar)),
                options.json.commandLine());
}

std::shared_ptr<intents::HostSoundServices> startExtensionProcess(const ExtensionRunOptions& options,
                                                                  const CommandOutput& output) {
  auto sounds = std::make_shared<intents::HostSoundServices>(&output.err);
  widgetkit::ExtensionEnvironment environment = phonewidget::extensionProcess().defaults(
      options.calendar.calendar(), options.calendar.preferredLanguages());
  environment.device = options.dataDir.device(base::DeviceKind::Phone);
  // The extension's own lines (the cloud account's) are the platform's console: stderr, so that stdout
  // holds only the JSON.
  environment.standardOutput = &output.err;
  environment.standardError = &output.err;
  environment.soundServices = sounds;
  // Without its resources the extension still runs: every key is its own (English) text.
  if (const auto bundle = widgetkit::extensionResources("PelloryWidgetExtension")) {
    environment.localizedString = widgetkit::localizedStrings(*bundle, environment.preferredLanguages);
  }
  phonewidget::extensionProcess().configure(std::move(environment));
  return sounds;
}

void addWidgetTargetOptions(CLI::App& command, WidgetTargetOptions& options) {
  command.add_option("--kind", options.kind, "The widget: PelloryWidget or PelloryWidget-multiline")
      ->required();
  command.add_option("--family", options.family, "The family: systemSmall, systemMedium, systemLarge, …")
      ->required();
  command.add_flag("--preview", options.preview, "Ask as the widget gallery does");
}

std::vector<std::string> commandLineOf(const WidgetTargetOptions& options) {
  std::vector<std::string> words = {"--kind=" + options.kind, "--family=" + options.family};
  if (options.preview) words.emplace_back("--preview");
  return words;
}

widgetkit::TimelineProviderContext providerContext(const WidgetTargetOptions& options) {
  // Margins do not matter to the provider; any platform version gives the same
  // kinds and families.
  const std::optional<widgetkit::StaticConfiguration> widget =
      phonewidget::phoneWidgetBundle("17.0").widget(options.kind);
  if (!widget) {
    throw CommandError("unknown widget kind \"" + options.kind +
                       "\" (PelloryWidget or PelloryWidget-multiline)");
  }
  const base::Result<base::WidgetFamily> family = widgetkit::offeredFamily(*widget, options.family);
  if (!family) throw CommandError(family.error().message);
  return widgetkit::TimelineProviderContext::onPhone(*family, options.preview);
}

void registerWidgetExtensionVerbs(CLI::App& parent, const CommandOutput& output,
                                  const ExtensionForwarder& forward) {
  auto request = std::make_shared<RequestArguments>();
  CLI::App* requestCommand =
      parent.add_subcommand("request", "Ask the timeline provider for content, print the JSON");
  requestCommand->add_option("REQUEST", request->request, "placeholder, snapshot or timeline")
      ->required()
      ->check(CLI::IsMember({"placeholder", "snapshot", "timeline"}));
  addWidgetTargetOptions(*requestCommand, request->target);
  addExtensionRunOptions(*requestCommand, request->run);
  requestCommand->callback(verbCallback(request, output, forward, &runRequest));

  auto perform = std::make_shared<PerformArguments>();
  CLI::App* performCommand =
      parent.add_subcommand("perform", "Run a toggle intent: tap, toggle, reload all timelines");
  performCommand->add_option("INTENT", perform->intent, "UpdateTaskIntent or UpdateGoalIntent")
      ->required()
      ->check(CLI::IsMember(
          {phonewidget::UpdateTaskIntent::kTypeName, phonewidget::UpdateGoalIntent::kTypeName}));
  performCommand->add_option("--id", perform->id, "The item's objectIDString")->required();
  performCommand->add_flag("--print-snapshot", perform->printSnapshot,
                           "Print the whole stored snapshot after the toggle as well");
  addExtensionRunOptions(*performCommand, perform->run);
  performCommand->callback(verbCallback(perform, output, forward, &runPerform));
  registerWidgetViewVerbs(parent, output, forward);
}

}  // namespace pellory::cli
