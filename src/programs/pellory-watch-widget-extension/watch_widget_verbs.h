#pragma once

#include <CLI/CLI.hpp>
#include <memory>
#include <string>
#include <vector>

#include "cli/cli_options.h"
#include "cli/command_line.h"
#include "cli/json_output.h"
#include "platform/calendar/device_calendar.h"
#include "platform/resources/resource_bundle.h"
#include "platform/storage/device.h"
#include "platform/widgetkit/timeline_provider_context.h"
#include "platform/widgetkit/widget_host.h"
#include "programs/pellory-widget-extension/widget_commands.h"
#include "watchwidget/watch_widget_entry.h"

namespace pellory::cli {

// --family FAMILY [--preview] --data-dir DIR, the calendar options and -o FILE: which complication a verb of
// the complication extension is for (or which several, for a verb that answers several at once), on which
// watch, at which time.
struct WatchWidgetTarget {
  std::vector<std::string> families;  // one, but for a verb that takes several
  bool preview = false;
  DataDirOption dataDir;
  CalendarOptions calendar;
  JsonOutput json;  // -o/--output: where the verb's JSON goes

  const std::string& family() const { return families.front(); }
  std::vector<std::string> commandLine() const;
};

// How many complications a verb is for: one, or several (--family again for each).
enum class Complications { one, several };

// Adds a verb of the complication extension with the target's options to `parent`.
CLI::App* addWatchWidgetVerb(CLI::App& parent, const char* name, const char* description,
                             WatchWidgetTarget& target, Complications complications = Complications::one);

// Adds the complication extension's verbs to `parent`, each one run of the extension process on the
// watch device, reading the snapshot the watch app cached in the watch's app group:
//   request placeholder|snapshot|timeline --family FAMILY [--preview]
//   view --family FAMILY [--preview]: the entry's archived view, as the last line printed
//   views --family FAMILY … [--preview]: the archived views of several, one a line in their order, as the
//     last lines printed: what the watch face's host asks when it draws them all
// They run in this process when `forward` is empty (the extension's own program), else through it.
void registerWatchWidgetExtensionVerbs(CLI::App& parent, const CommandOutput& output,
                                       const ExtensionForwarder& forward);

// Makes this process the complication extension on `watch`: its clock and calendar, the user's preferred
// languages and its string table in them. Call once per process, before the first request. Throws
// CommandError when the extension's resources do not load.
void startWatchWidgetProcess(const storage::Device& watch, const calendar::DeviceCalendar& calendar,
                             std::vector<std::string> languages);

// The complication extension's resources. Throws CommandError when they do not load.
std::shared_ptr<const resources::ResourceBundle> watchWidgetResources();

// The watch's widget host: the 45 mm watch, which shows its complications in the dark whatever its
// settings say of the phone-style appearance (and every accessory family vibrant), in the user's
// preferred languages, with the extension's resources and the calendar. Throws CommandError when the
// resources do not load.
widgetkit::WidgetHost watchComplicationHost(const calendar::DeviceCalendar& deviceCalendar,
                                            const std::vector<std::string>& languages);

// The extension's side of the host's request to draw: the entry (watchComplicationEntry) shown by the
// widget's view for the context's family, archived in the host's environment. The process must have
// been started. Throws CommandError as watchComplicationEntry does, or for a view that cannot be archived.
std::string archivedWatchComplication(const widgetkit::TimelineProviderContext& context);

// The context the watch's host gives for the family: its size on the 45 mm watch. Throws CommandError
// naming the families on offer when the widget does not offer this one.
widgetkit::TimelineProviderContext watchComplicationContext(const std::string& family, bool preview);

// The entry the host draws: the timeline's entry, or in a preview the gallery's snapshot.
watchwidget::WatchWidgetEntry watchComplicationEntry(const widgetkit::TimelineProviderContext& context);

}  // namespace pellory::cli
