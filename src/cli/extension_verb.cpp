#include "cli/extension_verb.h"

#include <iostream>

namespace pellory::cli {

int runProgramBesidePellory(int argc, const char* const* argv, const char* name, const char* description,
                            const std::function<void(CLI::App&, const CommandOutput&)>& registerVerbs) {
  const CommandOutput output{std::cout, std::cerr};
  CLI::App app{description, name};
  registerVerbs(app, output);
  return runCommandLine(app, argc, argv, output);
}

int runExtensionProgram(int argc, const char* const* argv, const char* name, const char* description,
                        void (*registerVerbs)(CLI::App&, const CommandOutput&, const ExtensionForwarder&)) {
  return runProgramBesidePellory(
      argc, argv, name, description,
      [registerVerbs](CLI::App& app, const CommandOutput& output) { registerVerbs(app, output, {}); });
}

}  // namespace pellory::cli
