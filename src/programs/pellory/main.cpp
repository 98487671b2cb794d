#include <CLI/CLI.hpp>
#include <iostream>

#include "cli/command_line.h"
#include "cli/extension_program.h"
#include "cli/program_groups.h"
#include "programs/pellory/completion.h"
#include "programs/pellory/day_command.h"
#include "programs/pellory/demo_command.h"
#include "programs/pellory/snapshot_commands.h"
#include "programs/pellory/version.h"

int main(int argc, char** argv) {
  using namespace pellory::cli;
  const CommandOutput output{std::cout, std::cerr};
  CLI::App app{"Pellory companion components: widgets, the watch link and complications, with their devices",
               "pellory"};
  app.set_version_flag("--version", versionText(), "Print the version and the commit it was built from");
  // One line per command group. The front door becomes the program of every group it does not run
  // itself: one process, whose input, signals and exit status are the verb's.
  registerDemoCommand(app, output);
  registerSnapshotCommands(app, output);
  registerDayCommand(app, output);
  const std::vector<ProgramGroup> groups = {kLinkGroup,        kWidgetGroup, kWatchGroup,
                                            kWatchWidgetGroup, kPhoneGroup,  kSimulateCommand};
  for (const ProgramGroup& group : groups) registerProgramGroup(app, group, &replaceThisProcessWith);
  addCompletionOption(app, groups, output);
  return runCommandLine(app, argc, argv, output);
}
