#pragma once

#include <cstddef>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "platform/ui/accessibility.h"
#include "platform/ui/action.h"
#include "platform/ui/color.h"
#include "platform/ui/environment.h"
#include "platform/ui/font.h"
#include "platform/ui/geometry.h"
#include "platform/ui/shape.h"

namespace pellory::ui {

// A resolved fill: one colour, or a linear gradient between absolute points of the canvas.
struct Paint {
  RGBA color{};
  std::vector<RGBA> gradientStops{};  // empty: solid
  Point gradientStart{};
  Point gradientEnd{};
  bool isVisible() const;
  bool operator==(const Paint&) const = default;
};

// A shape placed on the canvas.
struct ShapeGeometry {
  ShapeOutline shape{};
  Rect rect{};
  bool operator==(const ShapeGeometry&) const = default;
};

struct ShadowSpec {
  RGBA color{};
  double radius = 0;
  double x = 0;
  double y = 0;
  bool operator==(const ShadowSpec&) const = default;
};

// Drawing operations, in painting order. Layers nest: each PushLayer has its PopLayer.
struct PushLayer {
  AffineTransform transform{};  // applied on top of the enclosing layer's
  double opacity = 1;
  std::optional<ShapeGeometry> clip{};  // in the layer's coordinates
  std::optional<ShadowSpec> shadow{};
};
struct PopLayer {};
struct FillShape {
  ShapeGeometry geometry{};
  Paint paint{};
};
struct StrokeShape {
  ShapeGeometry geometry{};
  Paint paint{};
  StrokeStyle style{};
  bool inside = false;  // strokeBorder: inset by half the line first
};
struct TextLineRun {
  std::string text{};
  Point origin{};  // top-leading corner of the line box
  double width = 0;
};
struct DrawText {
  Font::Resolved font{};
  Paint paint{};
  std::vector<TextLineRun> lines{};
  double lineHeight = 0;
  double ascent = 0;
  bool strikethrough = false;
  LinePattern strikethroughPattern = LinePattern::Solid;
  RGBA strikethroughColor{};
  double strikethroughOffset = 0;  // above the baseline
  double strikethroughThickness = 1;
};
struct DrawSymbol {
  std::string name{};
  Rect rect{};
  Paint paint{};
  FontWeight weight = FontWeight::Regular;
};
struct DrawSpinner {
  Rect rect{};
  RGBA color{};
};
using DrawOp = std::variant<PushLayer, PopLayer, FillShape, StrokeShape, DrawText, DrawSymbol, DrawSpinner>;

// One node of the laid-out tree: a stack, a text, a shape, a button, … (pure layout modifiers such
// as padding and frames do not appear; their effect shows in the frames).
struct LayoutNode {
  std::string role{};        // "VStack", "Text", "Circle", "Button", "Image", "List", …
  std::string identifier{};  // from .id()
  std::optional<int> tag{};
  std::string text{};           // a Text's content, a symbol's name, a navigation title
  Rect frame{};                 // in canvas points, before drawing effects
  AffineTransform transform{};  // canvas transform of the drawing (effects), identity when none
  double opacity = 1;           // product of every opacity above and of its own fill
  int parent = -1;
  int depth = 0;
  std::string layer{};         // "", "background", "overlay", "containerBackground", "listRowBackground"
  bool hitTestable = true;     // false under allowsHitTesting(false)
  std::optional<Rect> clip{};  // taps outside this canvas box miss the node
  bool drawsContent = false;   // a shape, text or symbol that paints something
  std::optional<ShapeGeometry> hitShape{};          // where taps land: the drawn shape, or the content shape
  int paintOrder = -1;                              // index of its drawing among hit candidates
  Action action{};                                  // buttons and tap gestures
  std::function<void(std::string)> textInput{};     // text-field links
  std::map<std::string, std::string> attributes{};  // font, colour, lines, animation, transition, …
  AccessibilityProperties accessibility{};          // its accessibility modifiers (accessibility_elements.h)
};

// A lazy list as laid out: it made nodes only for the rows in its window (what shows and a margin around
// it). Rows are a section's rows and the views in the list itself, counted from 0 in list order; a
// section's header is none.
struct LaidOutList {
  int node = -1;             // the List's node
  double offset = 0;         // how far its content is scrolled, held between its top and its end
  double contentHeight = 0;  // the rows it measured as they are, the others estimated
  std::size_t rowCount = 0;
  std::size_t firstRowMade = 0;
  std::size_t rowsMade = 0;
};

// The result of laying out a view for a canvas: the node tree and the drawing operations.
struct LayoutRecord {
  Size canvas;
  Environment environment;
  std::vector<LayoutNode> nodes{};  // pre-order; nodes[0] is the root
  std::vector<DrawOp> operations{};
  std::vector<LaidOutList> lists{};  // in the order of their nodes
};

}  // namespace pellory::ui
