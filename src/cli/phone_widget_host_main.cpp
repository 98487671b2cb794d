// The phone's widget host as a program of its own: it asks the extension's program for a widget's
// archived view, lays it out, draws it and hit-tests it. It links the drawing and none of the libraries
// that only other verbs use (the link, audio, the simulator's server); `pellory widget render|tree|tap`
// starts it.
#include "cli/widget_view_commands.h"

int main(int argc, char** argv) {
  return pellory::cli::runExtensionProgram(argc, argv, "pellory-widget-host",
                                           "The phone's widget host: draws and taps the phone widgets",
                                           &pellory::cli::registerWidgetViewCommands);
}
