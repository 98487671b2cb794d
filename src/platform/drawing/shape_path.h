#pragma once

// Outlines of shapes as cairo paths, drawn by the renderer. Internal to the drawing library.

#include <cairo.h>

#include "platform/ui/layout_record.h"

namespace pellory::drawing {

// Replaces the current path of `cr` with the shape's outline (trimmed when the shape says so);
// `extraInset` shrinks the shape further (strokeBorder).
void appendShapePath(cairo_t* cr, const ui::ShapeGeometry& geometry, double extraInset = 0);

}  // namespace pellory::drawing
