// The simulator as a program of its own: it starts the phone stand-in, the watch app and the widget
// hosts as processes (through `pellory`, beside it) and serves their live page. It alone links the page
// server's HTTP, TLS and compression libraries; `pellory simulate` becomes it.
#include "cli/extension_verb.h"
#include "programs/pellory-simulator/simulate_command.h"

int main(int argc, char** argv) {
  return pellory::cli::runProgramBesidePellory(argc, argv,
                                               "The Pellory simulator: the devices on one live page",
                                               [](CLI::App& app, const pellory::cli::CommandOutput& output) {
                                                 pellory::cli::registerSimulateCommand(app, output);
                                               });
}
