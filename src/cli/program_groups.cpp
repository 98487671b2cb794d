#include "cli/program_groups.h"

namespace pellory::cli {

void registerProgramGroup(CLI::App& app, const ProgramGroup& group, const GroupForwarder& forward) {
  CLI::App* command = app.add_subcommand(std::string(group.name), std::string(group.description));
  command->set_help_flag();
  command->prefix_command();
  command->callback([command, group, forward] {
    std::vector<std::string> commandLine{std::string(group.name)};
    const std::vector<std::string> rest = command->remaining();
    commandLine.insert(commandLine.end(), rest.begin(), rest.end());
    forward(group.program, commandLine);
  });
}

CLI::App* addProgramGroup(CLI::App& app, const ProgramGroup& group) {
  CLI::App* command = app.add_subcommand(std::string(group.name), std::string(group.description));
  command->require_subcommand(1);
  return command;
}

}  // namespace pellory::cli
