#pragma once

#include <CLI/CLI.hpp>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "cli/cli_options.h"
#include "cli/command_line.h"
#include "cli/extension_verb.h"
#include "cli/json_output.h"
#include "platform/intents/system_sound_services.h"
#include "platform/widgetkit/timeline_provider_context.h"

namespace pellory::cli {

// Adds the phone widget extension's verbs to `parent`, each one run of the extension process on the
// phone device:
//   request placeholder|snapshot|timeline --kind KIND --family FAMILY [--preview]
//   perform UpdateTaskIntent|UpdateGoalIntent --id ID [--print-snapshot]
// They run in this process when `forward` is empty (the extension's own program), else through it.
void registerWidgetExtensionVerbs(CLI::App& parent, const CommandOutput& output,
                                  const ExtensionForwarder& forward);

// --data-dir, the calendar options and --languages: the phone, its clock and the user's languages for
// one run of the extension.
struct ExtensionRunOptions {
  DataDirOption dataDir;
  CalendarOptions calendar;
  JsonOutput json;  // -o/--output: where the verb's JSON goes
};
void addExtensionRunOptions(CLI::App& command, ExtensionRunOptions& options);
// The options as a command line that sets them again (the ones left out stay out).
std::vector<std::string> commandLineOf(const ExtensionRunOptions& options);

// Makes this process the phone widget extension on the chosen phone: its own lines go to out, the
// sounds it plays are shown on err ("sound 1519 played (tap)") and recorded in the returned services, its
// texts are in the preferred languages. Throws CommandError for a bad calendar or languages option.
std::shared_ptr<intents::HostSoundServices> startExtensionProcess(const ExtensionRunOptions& options,
                                                                  const CommandOutput& output);

// --kind KIND --family FAMILY [--preview]: which widget the host asks for.
struct WidgetTargetOptions {
  std::string kind;
  std::string family;
  bool preview = false;
};
void addWidgetTargetOptions(CLI::App& command, WidgetTargetOptions& options);
std::vector<std::string> commandLineOf(const WidgetTargetOptions& options);

// The context a phone host gives the provider for that widget. Throws
// CommandError when the kind is not one of the extension's widgets or the
// widget does not offer the family.
widgetkit::TimelineProviderContext providerContext(const WidgetTargetOptions& options);

}  // namespace pellory::cli
