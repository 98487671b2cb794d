// The phone's widget host as a program of its own: it asks the extension's program for a widget's
// archived view, lays it out, draws it and hit-tests it. It links the drawing and none of the libraries
// that only other verbs use (the link, audio, the simulator's server); `pellory widget …` becomes it.
#include "cli/extension_verb.h"
#include "programs/pellory-widget-host/widget_view_commands.h"

int main(int argc, char** argv) {
  return pellory::cli::runProgramBesidePellory(
      argc, argv, "The phone's widget host: draws and taps the phone widgets",
      [](CLI::App& app, const pellory::cli::CommandOutput& output) {
        pellory::cli::registerWidgetViewCommands(pellory::cli::registerWidgetCommands(app, output), output,
                                                 {});
      });
}
