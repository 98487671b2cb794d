// The phone widget extension's own process: what the phone's widget host starts to ask for timelines
// and to run intents. It links no drawing; `pellory widget …` starts it.
#include "programs/pellory-widget-extension/widget_commands.h"

int main(int argc, char** argv) {
  return pellory::cli::runExtensionProgram(
      argc, argv, "pellory-widget-extension",
      "The Pellory phone widget extension's process, as the phone's widget host starts it",
      &pellory::cli::registerWidgetExtensionVerbs);
}
