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

}  // namespace pellory::cli
