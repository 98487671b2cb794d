// The complication extension's own process: what the watch's widget host starts to ask for
// timelines. It links no drawing; `pellory watch-widget …` starts it.
#include "programs/pellory-watch-widget-extension/watch_widget_verbs.h"

int main(int argc, char** argv) {
  return pellory::cli::runExtensionProgram(
      argc, argv, "pellory-watch-widget-extension",
      "The Pellory complication extension's process, as the watch's widget host starts it",
      &pellory::cli::registerWatchWidgetExtensionVerbs);
}
