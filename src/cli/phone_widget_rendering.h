#pragma once

#include <CLI/CLI.hpp>
#include <optional>
#include <string>

#include "cli/widget_commands.h"
#include "platform/storage/device.h"
#include "platform/ui/layout_record.h"
#include "platform/ui/text_measurer.h"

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

// A phone widget laid out as the phone shows it, with the scale to draw it at.
struct LaidOutWidget {
  std::string kind;
  std::string family;
  ui::LayoutRecord record;
  double scale = 3;
};

// One request of the phone's widget host to the extension running in this process: the provider's
// timeline (with --preview, the gallery's snapshot), its entry drawn by the widget's entry view at the
// family's size on the 430-point phone. The extension process must have been started on `phone`.
// Throws CommandError for an unknown kind or family, a bad option or unreadable settings.
LaidOutWidget layOutPhoneWidget(const storage::Device& phone, const WidgetTargetOptions& target,
                                const WidgetLookOptions& look, ui::TextMeasurer& measurer);

// Draws the widget into FILE.png or FILE.svg and returns its size in pixels. Throws CommandError for
// another extension or when the file cannot be written.
ui::Size writeWidgetImage(const LaidOutWidget& widget, const std::string& file);

// A tap on the phone's widget at the point (in points): the widget is laid out as for a render and
// whatever the view under the point runs is run, and waited for; its description is returned
// ("UpdateGoalIntent coreDataObjectID=G1"). Nothing, and nothing run, when nothing is tappable there.
// Throws CommandError as layOutPhoneWidget does.
std::optional<std::string> tapPhoneWidget(const storage::Device& phone, const WidgetTargetOptions& target,
                                          const WidgetLookOptions& look, ui::Point point,
                                          ui::TextMeasurer& measurer);

// The centre of the tap target that runs `actionDescription`; nothing when the widget has none.
std::optional<ui::Point> tapTargetCentre(const LaidOutWidget& widget, const std::string& actionDescription);

}  // namespace pellory::cli
