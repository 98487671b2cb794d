// The phone application stand-in as a program of its own: its records, its publishing and the link's
// phone end (`phone serve`). It links the application and the speech engine's loader; no drawing, no
// audio, no simulator's server. `pellory phone …` becomes it.
#include "cli/extension_verb.h"
#include "programs/pellory-phone/phone_commands.h"

int main(int argc, char** argv) {
  return pellory::cli::runProgramBesidePellory(argc, argv, "The Pellory phone application stand-in",
                                               [](CLI::App& app, const pellory::cli::CommandOutput& output) {
                                                 pellory::cli::registerPhoneCommands(app, output);
                                               });
}
