#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ui/font.h"
#include "platform/ui/geometry.h"

namespace pellory::ui {

// One piece of a symbol's drawing in a unit box (0…1 on both axes, y down).
struct SymbolPart {
  enum class Kind : unsigned char {
    StrokedPolyline,    // points joined, stroked with the weight's line width, round caps and joins
    FilledPolygon,      // points joined and filled
    FilledEllipse,      // points[0] = centre, points[1] = radii
    FilledRoundedRect,  // points[0] = origin, points[1] = size, radius = corner radius (unit box)
    ClearedPolyline,    // like StrokedPolyline but punching through what was drawn before
  };
  Kind kind;
  std::vector<Point> points;
  double radius = 0;
  bool closed = false;
};

// A system symbol drawn with our own vector paths.
struct SymbolDrawing {
  // The symbol's size at a font size of 1 (width and height in ems).
  Size emSize;
  std::vector<SymbolPart> parts;
  // Line width of stroked parts, in unit-box units, at regular weight.
  double regularLineWidth = 0.12;
};

// The drawing of a symbol by its system name; absent for a name we do not draw.
const SymbolDrawing* findSymbol(std::string_view name);
// The stroke width multiplier of a font weight (regular = 1).
double symbolWeightFactor(FontWeight weight);

}  // namespace pellory::ui
