#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "cli/command_line.h"
#include "platform/ui/geometry.h"
#include "programs/pellory-widget-extension/widget_commands.h"
#include "programs/pellory/demo_contact_sheet.h"

namespace pellory::cli {

// One phone widget picture of the demo: which widget, family and appearance it shows, and the picture.
struct WidgetPicture {
  std::string kind;
  std::string family;
  std::string appearance;  // "light" or "dark"
  SheetPicture picture;
};

// What the demo's tap on a widget did: the intent it ran, where, and the title of the tapped goal.
struct WidgetTap {
  std::string ran;  // "UpdateGoalIntent coreDataObjectID=…"
  ui::Point at;
  std::string title;
};

// The phone widgets' part of the demo, run in the demo's own process as the extension on the demo's
// phone: every widget kind in every family it offers drawn to PNG in light and dark, and a goal tapped
// through the same path as `pellory widget tap`. The steps throw CommandError when something cannot be
// drawn or written.
class DemoWidgetGallery {
 public:
  // folder: the demo's folder (pictures go to folder/widgets).
  DemoWidgetGallery(std::filesystem::path folder, ExtensionRunOptions run, const CommandOutput& output);

  // Draws every kind × family × appearance as the phone shows it at `stage` ("before", "after"), into
  // widgets/STAGE-KIND-FAMILY-APPEARANCE.png; captions say `caption` and the appearance.
  std::vector<WidgetPicture> drawAll(const std::string& stage, const std::string& caption);
  // Taps the first goal that the medium plain widget shows as not done today.
  WidgetTap tapFirstOpenGoal();

 private:
  void startExtension();

  std::filesystem::path folder_;
  ExtensionRunOptions run_;
  CommandOutput output_;
  bool started_ = false;
};

// "183,96": a point rounded to whole points.
std::string pointText(ui::Point point);

}  // namespace pellory::cli
