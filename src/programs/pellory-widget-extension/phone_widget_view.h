#pragma once

#include <CLI/CLI.hpp>
#include <optional>
#include <string>
#include <vector>

#include "platform/calendar/device_calendar.h"
#include "platform/storage/device.h"
#include "platform/widgetkit/widget_host.h"
#include "programs/pellory-widget-extension/widget_commands.h"

namespace pellory::cli {

// [--scale S] [--appearance light|dark] [--rendering-mode fullColor|accented|vibrant]
// [--platform-version V]: how the phone shows the widget in this run. An option left out takes the
// phone's settings.json (and the phone's scale, 3).
struct WidgetLookOptions {
  std::optional<double> scale{};
  std::string appearance{};
  std::string renderingMode{};
  std::string platformVersion{};
};
void addWidgetLookOptions(CLI::App& command, WidgetLookOptions& options);
// The options that decide the widget's environment as a command line (the scale, which only the
// drawing needs, is left out, as is every option left out).
std::vector<std::string> commandLineOf(const WidgetLookOptions& options);

// The phone's widget host for this run: the 430-point phone with its settings.json and the look over
// them, the extension's resources, the calendar and the user's preferred languages. Throws CommandError
// for unreadable settings, a bad option or resources that do not load.
widgetkit::WidgetHost phoneWidgetHost(const storage::Device& phone, const WidgetLookOptions& look,
                                      const calendar::DeviceCalendar& calendar,
                                      const std::vector<std::string>& languages);

// The extension's side of a widget host's request to draw: the provider's timeline entry (with
// --preview, the gallery's snapshot) shown by the widget's entry view, archived in the environment the
// host lays it out in. The extension process must have been started on `phone`. Throws CommandError
// for an unknown kind or family, an unreadable snapshot, bad settings, or a view that cannot be archived.
std::string archivedPhoneWidget(const storage::Device& phone, const WidgetTargetOptions& target,
                                const WidgetLookOptions& look);

// Adds the verbs a widget host uses to draw and tap the widget, each one run of the extension process:
//   view --kind KIND --family FAMILY [--preview] [look options]: prints the entry's archived view as
//     the last line, after the extension's own lines
//   views --widget KIND:FAMILY[:preview] ... [look options]: the same for every widget named, one line
//     each in their order (what a host asks after a reload of every timeline)
//   run-action DESCRIPTION: runs what a tapped view's action describes
// with the run options; here when `forward` is empty, else through it.
void registerWidgetViewVerbs(CLI::App& parent, const CommandOutput& output,
                             const ExtensionForwarder& forward);

// The command lines of those verbs.
std::vector<std::string> viewCommandLine(const WidgetTargetOptions& target, const WidgetLookOptions& look,
                                         const ExtensionRunOptions& run);
std::vector<std::string> viewsCommandLine(const std::vector<WidgetTargetOptions>& targets,
                                          const WidgetLookOptions& look, const ExtensionRunOptions& run);
std::vector<std::string> actionCommandLine(const std::string& description, const ExtensionRunOptions& run);

// A widget as one word, KIND:FAMILY with ":preview" when asked as the gallery does, and back. Throws
// CommandError for a word of another form.
std::string widgetWord(const WidgetTargetOptions& target);
WidgetTargetOptions widgetOfWord(const std::string& word);

// Runs what an archived action describes ("UpdateGoalIntent coreDataObjectID=G1"): the item's toggle
// intent, in the extension process. Throws CommandError for a description of anything else or when
// the intent fails.
void runWidgetAction(const std::string& description);

}  // namespace pellory::cli
