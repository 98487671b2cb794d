#pragma once

#include <CLI/CLI.hpp>
#include <memory>
#include <string>

#include "cli/cli_options.h"
#include "cli/command_line.h"
#include "platform/intents/system_sound_services.h"
#include "platform/widgetkit/timeline_provider_context.h"

namespace pellory::cli {

// Registers the `widget` group, where each verb is one run of the phone widget
// extension process on the phone device:
//   widget request placeholder|snapshot|timeline --kind KIND --family FAMILY
//   [--preview] widget perform UpdateTaskIntent|UpdateGoalIntent --id ID
// Returns the group, so that further verbs can join it with the helpers below.
CLI::App& registerWidgetCommands(CLI::App& app, const CommandOutput& output);

// --data-dir, the calendar options and --languages: the phone, its clock and the user's languages for
// one run of the extension.
struct ExtensionRunOptions {
  DataDirOption dataDir;
  CalendarOptions calendar;
};
void addExtensionRunOptions(CLI::App& command, ExtensionRunOptions& options);

// Makes this process the phone widget extension on the chosen phone: its own lines go to out, the
// sounds it plays are shown on err ("tap") and recorded in the returned services, its texts are in the
// preferred languages. Throws CommandError for a bad calendar or languages option.
std::shared_ptr<intents::HostSoundServices> startExtensionProcess(const ExtensionRunOptions& options,
                                                                  const CommandOutput& output);

// --kind KIND --family FAMILY [--preview]: which widget the host asks for.
struct WidgetTargetOptions {
  std::string kind;
  std::string family;
  bool preview = false;
};
void addWidgetTargetOptions(CLI::App& command, WidgetTargetOptions& options);

// The context a phone host gives the provider for that widget. Throws
// CommandError when the kind is not one of the extension's widgets or the
// widget does not offer the family.
widgetkit::TimelineProviderContext providerContext(const WidgetTargetOptions& options);

}  // namespace pellory::cli
