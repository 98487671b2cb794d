#pragma once

#include <string>

#include "platform/drawing/renderer.h"
#include "platform/ui/layout_record.h"

namespace pellory::cli {

// Throws CommandError unless FILE names a .png or an .svg file.
void checkImageFile(const std::string& file);

// Draws the laid-out record into FILE.png or FILE.svg and returns the image's size in pixels. Throws
// CommandError for another extension or when the file cannot be written.
ui::Size writeLayoutImage(const ui::LayoutRecord& record, const drawing::RenderOptions& options,
                          const std::string& file);

// What the render commands print: {"out": FILE, "pixels": [width, height]}.
std::string renderedImageJson(const std::string& file, ui::Size pixels);

// What the hosts' draw commands print for each widget drawn, on a line of its own: which it is (names its
// extension knows, which need no escaping), where its picture went, and its laid-out tree:
// {"kind": KIND, "family": FAMILY, "out": FILE, "pixels": [width, height], "tree": {…}}.
std::string drawnWidgetJson(const std::string& kind, const std::string& family, const std::string& file,
                            ui::Size pixels, const ui::LayoutRecord& record);

}  // namespace pellory::cli
