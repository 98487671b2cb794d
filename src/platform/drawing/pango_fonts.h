#pragma once

// Pango set-up shared by the measurer and the renderer. Internal to the drawing library.

#include <pango/pangocairo.h>

#include <string_view>

#include "platform/ui/font.h"
#include "platform/ui/text_measurer.h"

namespace pellory::drawing {

// A context made from the font map (not from a scaled cairo context, which would shrink pango's
// decorations under a scale), with metric hinting off so that text measures the same at every
// scale and in SVG. The caller unrefs it.
PangoContext* createPangoContext();
// A one-line layout of `text` in the font (absolute size in points). The caller unrefs it.
PangoLayout* createLineLayout(PangoContext* context, std::string_view text, const ui::Font::Resolved& font);
ui::FontMetrics fontMetrics(PangoContext* context, const ui::Font::Resolved& font);

}  // namespace pellory::drawing
