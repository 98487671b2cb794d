// The watch face's widget host as a program of its own: it asks the complication extension's program for
// an entry's archived view, lays it out and draws it over the watch face. `pellory watch-widget …` becomes
// it.
#include "cli/extension_verb.h"
#include "programs/pellory-watch-widget-host/watch_widget_commands.h"

int main(int argc, char** argv) {
  return pellory::cli::runProgramBesidePellory(argc, argv,
                                               "The watch face's widget host: draws the complications",
                                               &pellory::cli::registerWatchWidgetCommands);
}
