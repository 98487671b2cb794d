#include <CLI/CLI.hpp>
#include <iostream>

#include "cli/command_line.h"
#include "cli/day_command.h"
#include "cli/demo_command.h"
#include "cli/extension_program.h"
#include "cli/link_commands.h"
#include "cli/phone_commands.h"
#include "cli/simulate_command.h"
#include "cli/snapshot_commands.h"
#include "cli/watch_run_command.h"
#include "cli/watch_widget_commands.h"
#include "cli/widget_commands.h"
#include "cli/widget_view_commands.h"

int main(int argc, char** argv) {
  using namespace pellory::cli;
  const CommandOutput output{std::cout, std::cerr};
  CLI::App app{"Pellory companion components: widgets, the watch link and complications, with their devices",
               "pellory"};
  // One line per command group.
  registerDemoCommand(app, output);
  registerSnapshotCommands(app, output);
  registerDayCommand(app, output);
  registerLinkCommands(app, output);
  registerWidgetViewCommands(registerWidgetCommands(app, output), output,
                             [output](const std::vector<std::string>& commandLine) {
                               runExtension(kPhoneWidgetHostProgram, commandLine, output);
                             });
  registerWatchCommands(app, output);
  registerWatchWidgetCommands(app, output);
  registerPhoneCommands(app, output);
  registerSimulateCommand(app, output);
  return runCommandLine(app, argc, argv, output);
}
