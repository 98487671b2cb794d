#pragma once

// The inside of a view value: what each kind of view holds. Read by layout; not for view code.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "platform/ui/view.h"

namespace pellory::ui::detail {

struct StackNode {
  Axis axis = Axis::Vertical;
  Alignment alignment;  // the cross-axis member counts
  std::optional<double> spacing;
  std::vector<View> children;
};
struct ZStackNode {
  Alignment alignment;
  std::vector<View> children;
};
struct TextNode {
  std::string text;
  bool localized = false;
  std::vector<FormatArgument> arguments;
};
struct ShapeNode {
  ShapeOutline shape;
  enum class Paint : unsigned char { Fill, Stroke, StrokeBorder } paint = Paint::Fill;
  std::optional<ShapeStyle> style;  // absent: the foreground style
  StrokeStyle stroke;
  bool isColor = false;  // a Color used as a view
};
struct ImageNode {
  std::string name;
  bool resizable = false;
};
struct SpacerNode {
  std::optional<double> minLength;
};
struct EmptyNode {};
struct ButtonNode {
  Action action;
  std::function<void(std::string)> textInput;  // text-field links
  View label;
};
struct PaddingNode {
  std::optional<EdgeInsets> insets;  // absent: the platform default
  View child;
};
struct FixedFrameNode {
  std::optional<double> width;
  std::optional<double> height;
  Alignment alignment;
  View child;
};
struct FlexibleFrameNode {
  FlexibleFrame bounds;
  View child;
};
struct FixedSizeNode {
  bool horizontal = true;
  bool vertical = true;
  View child;
};
struct LayerNode {
  enum class Kind : unsigned char { Background, Overlay, ContainerBackground, ListRowBackground } kind;
  Alignment alignment;
  View child;
  View content;
};
// A modifier that changes drawing, taps or identity but not layout.
struct EffectNode {
  struct Opacity {
    double value;
  };
  struct Scale {
    double x, y;
    UnitPoint anchor;
  };
  struct Rotation {
    Angle angle;
    UnitPoint anchor;
  };
  struct Offset {
    double x, y;
  };
  struct Transform {
    AffineTransform transform;
  };
  struct Geometry {
    std::shared_ptr<const GeometryEffect> effect;
  };
  struct Clip {
    ShapeOutline shape;
  };
  struct Shadow {
    Color color;
    double radius, x, y;
  };
  struct ContentShape {
    ShapeOutline shape;
  };
  struct HitTesting {
    bool enabled;
  };
  struct Tap {
    Action action;
  };
  struct Identifier {
    std::string value;
  };
  struct Tag {
    int value;
  };
  struct Priority {
    double value;
  };
  struct SafeArea {
    Edge edges;
  };
  // Recorded as an attribute of the node below: "animation", "transition", "navigationTitle", …
  struct Attribute {
    std::string name;
    std::string value;
  };
  // One accessibility modifier; the members its kind uses.
  struct Accessibility {
    enum class Kind : unsigned char { Label, Value, Hint, AddTraits, RemoveTraits, Hidden, Element, Action };
    Kind kind = Kind::Label;
    AccessibilityText text{""};  // Label, Value, Hint; an Action's name
    AccessibilityTraits traits{};
    bool hidden = true;
    AccessibilityChildBehavior children = AccessibilityChildBehavior::ignore;
    ui::Action action{};
  };
  using Kind = std::variant<Opacity, Scale, Rotation, Offset, Transform, Geometry, Clip, Shadow, ContentShape,
                            HitTesting, Tap, Identifier, Tag, Priority, SafeArea, Attribute, Accessibility>;
  Kind kind;
  View child;
};
struct EnvironmentNode {
  std::function<void(Environment&)> change;
  View child;
};
struct BodyNode {
  std::function<View(const Environment&)> body;
};
struct GeometryReaderNode {
  std::function<View(Size)> content;
};
struct ScrollNode {
  ScrollOptions options;
  View content;
};
struct SectionNode {
  View header;
  ForEach rows;
};
struct ListNode {
  std::vector<View> sections;
  std::shared_ptr<ListState> state;  // absent: a fresh state at every layout
};
struct NavigationNode {
  View root;
};
struct TabViewNode {
  int selection = 0;
  std::vector<View> pages;
};
struct ProgressNode {};
struct AlertNode {
  std::string title;
  bool isPresented = false;
  std::vector<AlertButton> buttons;
  Action onDismiss;
  View child;
};

struct Node {
  std::variant<StackNode, ZStackNode, TextNode, ShapeNode, ImageNode, SpacerNode, EmptyNode, ButtonNode,
               PaddingNode, FixedFrameNode, FlexibleFrameNode, FixedSizeNode, LayerNode, EffectNode,
               EnvironmentNode, BodyNode, GeometryReaderNode, ScrollNode, SectionNode, ListNode,
               NavigationNode, TabViewNode, ProgressNode, AlertNode>
      content;
};

}  // namespace pellory::ui::detail
