#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "cli/command_line.h"
#include "cli/widget_commands.h"

namespace pellory::cli {

// The phone widgets' part of the demo, run in the demo's own process as the extension on the demo's
// phone: every widget kind in every family it offers drawn to PNG in light and dark, a goal tapped
// through the same path as `pellory widget tap`, everything drawn again, and a contact sheet of all
// the pictures. The steps throw CommandError when something cannot be drawn or written.
class DemoWidgetGallery {
 public:
  // folder: the demo's folder (pictures go to folder/widgets, the sheet to folder/index.html).
  DemoWidgetGallery(std::filesystem::path folder, ExtensionRunOptions run, const CommandOutput& output);

  // Draws every kind × family × appearance as `stage` ("before", "after") shows it; returns how many.
  std::size_t drawAll(const std::string& stage);
  // Taps the first goal that the medium plain widget shows as not done today; returns what the tap
  // ran and where ("UpdateGoalIntent coreDataObjectID=… at 183,96").
  std::string tapFirstOpenGoal();
  // Adds a picture drawn elsewhere (its file relative to the folder) to the contact sheet.
  void addPicture(std::string file, std::string caption, double widthInPoints);
  // Writes folder/index.html, the contact sheet of every picture drawn so far; returns its path.
  std::filesystem::path writeContactSheet() const;

 private:
  struct Picture {
    std::string file;  // relative to the folder
    std::string caption;
    double widthInPoints = 0;
  };
  void startExtension();

  std::filesystem::path folder_;
  ExtensionRunOptions run_;
  CommandOutput output_;
  bool started_ = false;
  std::vector<Picture> pictures_;
};

}  // namespace pellory::cli
