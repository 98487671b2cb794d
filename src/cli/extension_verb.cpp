#include "cli/extension_verb.h"

#include <iostream>

namespace pellory::cli {

namespace {

int runProgramNamed(int argc, const char* const* argv, const char* name, const char* description,
                    const std::function<void(CLI::App&, const CommandOutput&)>& registerVerbs) {
  const CommandOutput output{std::cout, std::cerr};
  CLI::App app{description, name};
  registerVerbs(app, output);
  return runCommandLine(app, argc, argv, output);
}

}  // namespace

int runProgramBesidePellory(int argc, const char* const* argv, const char* description,
                            const std::function<void(CLI::App&, const CommandOutput&)>& registerVerbs) {
  // The user typed `pellory phone …`, which became this program: its help speaks of that command.
  return runProgramNamed(argc, argv, "pellory", description, registerVerbs);
}

int runExtensionProgram(int argc, const char* const* argv, const char* name, const char* description,
                        void (*registerVerbs)(CLI::App&, const CommandOutput&, const ExtensionForwarder&)) {
  return runProgramNamed(
      argc, argv, name, description,
      [registerVerbs](CLI::App& app, const CommandOutput& output) { registerVerbs(app, output, {}); });
}

}  // namespace pellory::cli
