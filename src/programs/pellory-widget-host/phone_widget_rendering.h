#pragma once

#include <functional>
#include <optional>
#include <string>

#include "cli/command_line.h"
#include "platform/calendar/device_calendar.h"
#include "platform/storage/device.h"
#include "platform/ui/layout_record.h"
#include "platform/ui/text_measurer.h"
#include "programs/pellory-widget-extension/phone_widget_view.h"
#include "programs/pellory-widget-extension/widget_commands.h"

namespace pellory::cli {

// Where the phone's widget host gets widgets' archived views (one for each widget asked, in order) and
// where the actions of its views go: the phone widget extension, in a process of its own or in this one.
struct PhoneWidgetExtension {
  std::function<std::vector<std::string>(const std::vector<WidgetTargetOptions>&, const WidgetLookOptions&)>
      archivedViews;
  std::function<void(const std::string& description)> runAction;
};

// The extension's own program, started for each request of views and each action on the run's phone and
// clock.
// What it prints of its own when asked for a view reaches `output.out` (an action's run has nothing more
// to say); its messages reach `output.err`. A run that fails fails the host's command with its status.
PhoneWidgetExtension extensionProgram(const ExtensionRunOptions& run, const CommandOutput& output);

// The extension in this process, which must have been started on the phone (the demo).
PhoneWidgetExtension extensionInThisProcess(const storage::Device& phone);

// A phone widget laid out as the phone shows it, with the scale to draw it at.
struct LaidOutWidget {
  std::string kind;
  std::string family;
  ui::LayoutRecord record;
  double scale = 3;
};

// One request of the phone's widget host to draw: the extension's archived view of its entry, laid out
// by the host at the family's size on the 430-point phone. Its actions go to the extension.
// Throws CommandError for an unknown kind or family, a bad option or unreadable settings.
LaidOutWidget layOutPhoneWidget(const PhoneWidgetExtension& extension, const storage::Device& phone,
                                const calendar::DeviceCalendar& calendar,
                                const std::vector<std::string>& languages, const WidgetTargetOptions& target,
                                const WidgetLookOptions& look, ui::TextMeasurer& measurer);

// The same for several widgets, whose views one request of the extension gives (as after a reload of every
// timeline), in their order.
std::vector<LaidOutWidget> layOutPhoneWidgets(const PhoneWidgetExtension& extension,
                                              const storage::Device& phone,
                                              const calendar::DeviceCalendar& calendar,
                                              const std::vector<std::string>& languages,
                                              const std::vector<WidgetTargetOptions>& targets,
                                              const WidgetLookOptions& look, ui::TextMeasurer& measurer);

// Draws the widget into FILE.png or FILE.svg and returns its size in pixels. Throws CommandError for
// another extension or when the file cannot be written.
ui::Size writeWidgetImage(const LaidOutWidget& widget, const std::string& file);

// A tap on the laid-out widget at the point (in points): what the view under the point runs is run by
// the extension, and waited for; its description is returned ("UpdateGoalIntent coreDataObjectID=G1").
// Nothing, and nothing run, when nothing is tappable there.
std::optional<std::string> tapPhoneWidget(const LaidOutWidget& widget, ui::Point point);

// The centre of the tap target that runs `actionDescription`; nothing when the widget has none.
std::optional<ui::Point> tapTargetCentre(const LaidOutWidget& widget, const std::string& actionDescription);

}  // namespace pellory::cli
