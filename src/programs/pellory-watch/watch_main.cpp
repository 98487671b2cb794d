// The watch app as a program of its own, as on the watch: `watch run`, and the watch's end of the link
// for people and scripts (`link …`). It links the app, the drawing of its own screen and the microphone;
// none of the phone application, the speech engine or the simulator's server. `pellory watch …` and
// `pellory link …` become it.
#include "cli/extension_verb.h"
#include "programs/pellory-watch/link_commands.h"
#include "programs/pellory-watch/watch_run_command.h"

int main(int argc, char** argv) {
  return pellory::cli::runProgramBesidePellory(argc, argv,
                                               "The Pellory watch app and the watch's end of the link",
                                               [](CLI::App& app, const pellory::cli::CommandOutput& output) {
                                                 pellory::cli::registerWatchCommands(app, output);
                                                 pellory::cli::registerLinkCommands(app, output);
                                               });
}
