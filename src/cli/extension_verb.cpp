#include "cli/extension_verb.h"

#include <iostream>

namespace pellory::cli {

int runExtensionProgram(int argc, const char* const* argv, const char* name, const char* description,
                        void (*registerVerbs)(CLI::App&, const CommandOutput&, const ExtensionForwarder&)) {
  const CommandOutput output{std::cout, std::cerr};
  CLI::App app{description, name};
  registerVerbs(app, output, {});
  return runCommandLine(app, argc, argv, output);
}

}  // namespace pellory::cli
