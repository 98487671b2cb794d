#pragma once

#include <CLI/CLI.hpp>

#include "cli/command_line.h"
#include "cli/extension_verb.h"

namespace pellory::cli {

// Registers the `widget` group of the phone's widget host: the extension's verbs (widget_commands.h),
// each run by starting the extension's own program, beside this one. Returns the group, so that the
// view verbs can join it.
CLI::App& registerWidgetCommands(CLI::App& app, const CommandOutput& output);

// Adds the phone widget host's verbs to the `widget` group, each one run of the extension on the phone:
//   widget render --kind KIND --family FAMILY --out FILE.png|FILE.svg [look options] [--preview]
//   widget tree   --kind KIND --family FAMILY [look options] [--preview]
//   widget tap    --kind KIND --family FAMILY --at X,Y [look options]
//   widget draw   --widget KIND:FAMILY ... --out-dir DIR [look options]: every widget named, from one
//     request of the extension, drawn into DIR/KIND-FAMILY.png; one line of JSON each, in their order:
//     {"kind", "family", "out", "pixels": [w, h], "tree": the tree as `widget tree` prints it}
// The look options are those of phone_widget_rendering.h. They run in this process when `forward` is
// empty (the host's own program, which alone carries the drawing), else through it.
void registerWidgetViewCommands(CLI::App& widgetGroup, const CommandOutput& output,
                                const ExtensionForwarder& forward);

}  // namespace pellory::cli
