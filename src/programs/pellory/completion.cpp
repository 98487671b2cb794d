#include "programs/pellory/completion.h"

#include <sstream>
#include <string>

#include "cli/command_tree.h"
#include "cli/extension_program.h"

namespace pellory::cli {
namespace {

bool inGroup(const CommandTreeEntry& entry, std::string_view group) {
  return entry.path == group || entry.path.starts_with(std::string(group) + " ");
}

// The front door's tree with each group's commands as its program has them.
std::vector<CommandTreeEntry> wholeTree(CLI::App& app, const std::vector<ProgramGroup>& groups,
                                        const CommandOutput& output) {
  std::vector<CommandTreeEntry> tree;
  for (CommandTreeEntry& entry : commandTreeOf(app)) {
    bool forwarded = false;
    for (const ProgramGroup& group : groups) forwarded = forwarded || inGroup(entry, group.name);
    if (!forwarded) tree.push_back(std::move(entry));
  }
  for (const ProgramGroup& group : groups) {
    std::ostringstream said;
    const int status = runProgram(programBesideThisOne(group.program), {kCommandTreeFlag}, said, output.err);
    if (status != 0) throw CommandError(std::string(group.program) + " did not tell its commands");
    for (CommandTreeEntry& entry : commandTreeFromText(said.str())) {
      if (inGroup(entry, group.name)) tree.push_back(std::move(entry));
    }
  }
  return tree;
}

}  // namespace

void addCompletionOption(CLI::App& app, std::vector<ProgramGroup> groups, const CommandOutput& output) {
  app.add_option_function<std::string>(
         "--completion",
         [&app, groups = std::move(groups), output](const std::string&) {
           output.out << bashCompletionScript(wholeTree(app, groups, output)) << std::flush;
           throw CLI::Success();
         },
         "Print the completion script of pellory's commands for the shell (bash): "
         "`source <(pellory --completion bash)`")
      ->type_name("SHELL")
      ->check(CLI::IsMember({"bash"}));
}

}  // namespace pellory::cli
