#include <CLI/CLI.hpp>
#include <iostream>

#include "cli/command_line.h"
#include "cli/day_command.h"
#include "cli/demo_command.h"
#include "cli/extension_program.h"
#include "cli/program_groups.h"
#include "cli/snapshot_commands.h"
#include "cli/watch_widget_commands.h"
#include "cli/widget_commands.h"
#include "cli/widget_view_commands.h"

int main(int argc, char** argv) {
  using namespace pellory::cli;
  const CommandOutput output{std::cout, std::cerr};
  CLI::App app{"Pellory companion components: widgets, the watch link and complications, with their devices",
               "pellory"};
  // One line per command group. The front door becomes the watch's, the phone's or the simulator's
  // program for theirs: one process, whose input, signals and exit status are the verb's.
  registerDemoCommand(app, output);
  registerSnapshotCommands(app, output);
  registerDayCommand(app, output);
  registerProgramGroup(app, kLinkGroup, &replaceThisProcessWith);
  registerWidgetViewCommands(registerWidgetCommands(app, output), output,
                             [output](const std::vector<std::string>& commandLine) {
                               runExtension(kPhoneWidgetHostProgram, commandLine, output);
                             });
  registerProgramGroup(app, kWatchGroup, &replaceThisProcessWith);
  registerWatchWidgetCommands(app, output);
  registerProgramGroup(app, kPhoneGroup, &replaceThisProcessWith);
  registerProgramGroup(app, kSimulateCommand, &replaceThisProcessWith);
  return runCommandLine(app, argc, argv, output);
}
