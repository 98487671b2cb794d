#include "platform/ui/layout.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "platform/ui/layout_list.h"
#include "platform/ui/layout_measure.h"
#include "platform/ui/layout_tree.h"
#include "platform/ui/symbols.h"

namespace pellory::ui {

using namespace detail;

bool Paint::isVisible() const {
  if (gradientStops.empty()) return color.alpha > 0;
  return std::any_of(gradientStops.begin(), gradientStops.end(), [](const RGBA& c) { return c.alpha > 0; });
}

namespace {

constexpr double kPageDotDiameter = 6;
constexpr double kPageDotGap = 4;
constexpr double kPageDotsInset = 6;
// Container backgrounds are drawn first, whatever order layout meets them in.
constexpr int kContainerPaintBase = -1000000;

// Leading is the right edge in a right-to-left layout.
HorizontalAlignment inDirection(HorizontalAlignment alignment, LayoutDirection direction) {
  if (direction == LayoutDirection::LeftToRight || alignment == HorizontalAlignment::Center) return alignment;
  return alignment == HorizontalAlignment::Leading ? HorizontalAlignment::Trailing
                                                   : HorizontalAlignment::Leading;
}

Rect aligned(Size child, Rect in, Alignment alignment, LayoutDirection direction) {
  double x = in.x, y = in.y;
  switch (inDirection(alignment.horizontal, direction)) {
    case HorizontalAlignment::Leading:
      break;
    case HorizontalAlignment::Center:
      x += (in.width - child.width) / 2;
      break;
    case HorizontalAlignment::Trailing:
      x += in.width - child.width;
      break;
  }
  switch (alignment.vertical) {
    case VerticalAlignment::Top:
      break;
    case VerticalAlignment::Center:
      y += (in.height - child.height) / 2;
      break;
    case VerticalAlignment::Bottom:
      y += in.height - child.height;
      break;
  }
  return {x, y, child.width, child.height};
}

Point anchorPoint(Rect frame, UnitPoint anchor) {
  return {frame.x + anchor.x * frame.width, frame.y + anchor.y * frame.height};
}

RGBA materialColor(Material material, ColorScheme scheme) {
  bool dark = scheme == ColorScheme::Dark;
  double base = dark ? 0.11 : 1.0;
  switch (material) {
    case Material::UltraThin:
      return {base, base, base, 0.35};
    case Material::Thin:
      return {base, base, base, 0.5};
    case Material::Regular:
      return {base, base, base, 0.7};
    case Material::Thick:
      return {base, base, base, 0.85};
    case Material::Glass:
      return {1, 1, 1, dark ? 0.14 : 0.3};
  }
  return RGBA::clear();
}

Paint resolvePaint(const ShapeStyle& style, const Environment& env, Rect frame) {
  Paint paint;
  if (const auto* color = std::get_if<Color>(&style)) {
    paint.color = color->resolve(env);
  } else if (const auto* material = std::get_if<Material>(&style)) {
    paint.color = materialColor(*material, env.colorScheme);
  } else {
    const auto& gradient = std::get<LinearGradient>(style);
    for (const auto& color : gradient.colors) paint.gradientStops.push_back(color.resolve(env));
    paint.gradientStart = anchorPoint(frame, gradient.startPoint);
    paint.gradientEnd = anchorPoint(frame, gradient.endPoint);
    if (!paint.gradientStops.empty()) paint.color = paint.gradientStops.front();
  }
  return paint;
}

ShapeStyle foregroundOf(const Environment& env) {
  return env.foregroundStyle.value_or(Color::primary());
}

double paintAlpha(const Paint& paint) {
  double alpha = paint.color.alpha;
  for (const auto& stop : paint.gradientStops) alpha = std::max(alpha, stop.alpha);
  return alpha;
}

std::string paintDescription(const Paint& paint, const ShapeStyle& style) {
  return paint.gradientStops.empty() ? hexString(paint.color) : describe(style);
}

// What modifiers above a recorded node hand to it.
struct Pending {
  std::string identifier;
  std::optional<int> tag;
  Action action;
  std::function<void(std::string)> textInput;
  std::optional<ShapeGeometry> contentShape;
  std::map<std::string, std::string> attributes;
  std::string layer;
  AccessibilityProperties accessibility;
};

struct Context {
  AffineTransform transform;
  double opacity = 1;
  bool hitTestable = true;
  bool accessibilityHidden = false;
  std::optional<Rect> clip;  // in canvas points
  int parent = 0;
  int depth = 1;
};

// Adds an accessibility modifier to what the node below receives; modifiers further out were added
// first and keep their label, value, hint and children behaviour. True when it hides the view.
bool addAccessibility(const EffectNode::Accessibility& modifier, const Environment& env, Pending& pending) {
  using Kind = EffectNode::Accessibility::Kind;
  AccessibilityProperties& into = pending.accessibility;
  const auto keepOuter = [&](std::optional<std::string>& member) {
    if (!member) member = modifier.text.resolved(env);
  };
  switch (modifier.kind) {
    case Kind::Label:
      keepOuter(into.label);
      break;
    case Kind::Value:
      keepOuter(into.value);
      break;
    case Kind::Hint:
      keepOuter(into.hint);
      break;
    case Kind::AddTraits:
      into.addedTraits = into.addedTraits | modifier.traits;
      break;
    case Kind::RemoveTraits:
      into.removedTraits = into.removedTraits | modifier.traits;
      break;
    case Kind::Hidden:
      return modifier.hidden;
    case Kind::Element:
      if (!into.children) into.children = modifier.children;
      break;
    case Kind::Action:
      into.actions.push_back({modifier.text.resolved(env), modifier.action});
      break;
  }
  return false;
}

class Placer {
 public:
  Placer(Measurer& measurer, LayoutRecord& record, Rect canvas, Rect safe)
      : measurer_(measurer), record_(record), canvas_(canvas), safe_(safe), target_(&record.operations) {}

  // Places a node in `frame`, the size it reported for `proposal`.
  void place(Resolved& node, Rect frame, ProposedSize proposal, Context ctx, Pending pending) {
    int index = -1;
    if (!node.role.empty()) {
      index = recordNode(node, frame, ctx, pending);
      ctx.parent = index;
      ctx.depth += 1;
      pending = Pending{};
    }
    if (auto shape = stackShape(node)) return placeStack(node, *shape, frame, proposal, ctx);
    if (node.addedPadding) return placePadded(node, frame, proposal, ctx, pending);
    if (!node.node) {  // a wrapper added by layout (an alert's panel)
      if (node.children.size() == 1) place(*node.children[0], frame, proposal, ctx, std::move(pending));
      return;
    }
    std::visit(
        [&](const auto& content) { placeContent(node, content, frame, proposal, ctx, pending, index); },
        node.node->content);
  }

  void finish() {
    // Alerts cover everything, so they are placed last, over the whole canvas.
    for (std::size_t i = 0; i < alerts_.size(); ++i) {
      auto [alert, ctx] = alerts_[i];
      place(*alert, canvas_, {canvas_.width, canvas_.height}, ctx, {});
    }
    record_.operations.insert(record_.operations.begin(), containerOperations_.begin(),
                              containerOperations_.end());
  }

 private:
  int recordNode(Resolved& node, Rect frame, const Context& ctx, Pending& pending) {
    LayoutNode out;
    out.role = node.role;
    out.identifier = std::move(pending.identifier);
    out.tag = pending.tag;
    out.text = node.text;
    out.frame = frame;
    out.transform = ctx.transform;
    out.opacity = ctx.opacity;
    out.parent = ctx.parent;
    out.depth = ctx.depth;
    out.layer = std::move(pending.layer);
    out.hitTestable = ctx.hitTestable;
    out.clip = ctx.clip;
    out.action = std::move(pending.action);
    out.textInput = std::move(pending.textInput);
    out.attributes = std::move(pending.attributes);
    out.accessibility = std::move(pending.accessibility);
    out.accessibility.hidden = ctx.accessibilityHidden;
    if (pending.contentShape) {
      out.hitShape = pending.contentShape;
      out.paintOrder = nextPaintOrder();
    }
    record_.nodes.push_back(std::move(out));
    return static_cast<int>(record_.nodes.size()) - 1;
  }

  int nextPaintOrder() { return paintBase_ + paintCounter_++; }

  // A recorded leaf that paints: where it takes taps and how visible it is.
  void markDrawn(int index, const Paint& paint, std::optional<ShapeGeometry> hitShape) {
    if (index < 0) return;
    auto& node = record_.nodes[index];
    node.opacity *= paintAlpha(paint);
    node.drawsContent = paint.isVisible();
    if (!node.hitShape) node.hitShape = hitShape;
    node.paintOrder = nextPaintOrder();
  }

  void emit(DrawOp op) { target_->push_back(std::move(op)); }

  void withLayer(PushLayer layer, Context& ctx, const std::function<void()>& body) {
    if (layer.clip) {
      // Taps outside a clip land on nothing inside it; its bounding box is near enough.
      Rect box = boundingBox(layer.clip->rect, ctx.transform.after(layer.transform));
      ctx.clip = ctx.clip ? intersection(*ctx.clip, box) : box;
    }
    ctx.transform = ctx.transform.after(layer.transform);
    emit(std::move(layer));
    body();
    emit(PopLayer{});
  }

  void placeStack(Resolved& node, const StackShape& shape, Rect frame, ProposedSize proposal,
                  const Context& ctx) {
    std::vector<ProposedSize> offers;
    auto sizes = measurer_.distribute(node, shape, proposal, &offers);
    auto gaps = measurer_.gaps(node, shape);
    bool horizontal = shape.axis == Axis::Horizontal;
    LayoutDirection direction = node.env->layoutDirection;
    // A horizontal stack runs from the trailing edge in a right-to-left layout.
    bool mirrored = horizontal && direction == LayoutDirection::RightToLeft;
    double offset = horizontal ? frame.x : frame.y;
    for (std::size_t i = 0; i < node.children.size(); ++i) {
      Size size = sizes[i];
      double x = mirrored ? frame.maxX() - (offset - frame.x) - size.width : offset;
      Rect slot = horizontal ? Rect{x, frame.y, size.width, frame.height}
                             : Rect{frame.x, offset, frame.width, size.height};
      place(*node.children[i], aligned(size, slot, shape.alignment, direction), offers[i], ctx, {});
      offset += mainOf(size, shape.axis) + (i < gaps.size() ? gaps[i] : 0);
    }
  }

  void placePadded(Resolved& node, Rect frame, ProposedSize proposal, const Context& ctx, Pending pending) {
    if (node.rowBackground) {
      Pending background;
      background.layer = "listRowBackground";
      placeChildAligned(*node.rowBackground, {frame.width, frame.height}, frame, Alignment::center(), ctx,
                        std::move(background));
    }
    EdgeInsets in = measurer_.paddingOf(node);
    double horizontal = in.leading + in.trailing, vertical = in.top + in.bottom;
    bool rightToLeft = node.env->layoutDirection == LayoutDirection::RightToLeft;
    Rect inner{frame.x + (rightToLeft ? in.trailing : in.leading), frame.y + in.top,
               std::max(0.0, frame.width - horizontal), std::max(0.0, frame.height - vertical)};
    auto less = [](std::optional<double> length, double amount) -> std::optional<double> {
      if (!length) return std::nullopt;
      return std::max(0.0, *length - amount);
    };
    ProposedSize innerProposal{less(proposal.width, horizontal), less(proposal.height, vertical)};
    if (node.fillsWidth) {
      placeChildAligned(*node.children[0], innerProposal, inner, Alignment::leading(), ctx,
                        std::move(pending));
    } else {
      place(*node.children[0], inner, innerProposal, ctx, std::move(pending));
    }
  }

  void placeChildAligned(Resolved& child, ProposedSize proposal, Rect frame, Alignment alignment,
                         const Context& ctx, Pending pending) {
    Size size = measurer_.sizeThatFits(child, proposal);
    place(child, aligned(size, frame, alignment, child.env->layoutDirection), proposal, ctx,
          std::move(pending));
  }

  template <class T>
  void placeContent(Resolved& node, const T& content, Rect frame, ProposedSize proposal, Context ctx,
                    Pending pending, int index) {
    const Environment& env = *node.env;
    ProposedSize filled{frame.width, frame.height};
    if constexpr (std::is_same_v<T, ZStackNode>) {
      for (auto& child : node.children)
        placeChildAligned(*child, proposal, frame, content.alignment, ctx, {});
    } else if constexpr (std::is_same_v<T, TextNode>) {
      placeText(node, frame, proposal, index);
    } else if constexpr (std::is_same_v<T, ShapeNode>) {
      ShapeStyle style = content.style.value_or(foregroundOf(env));
      Paint paint = resolvePaint(style, env, frame);
      ShapeGeometry geometry{content.shape, frame};
      if (content.paint == ShapeNode::Paint::Fill) {
        emit(FillShape{geometry, paint});
      } else {
        emit(StrokeShape{geometry, paint, content.stroke, content.paint == ShapeNode::Paint::StrokeBorder});
        record_.nodes[index].attributes["lineWidth"] = formatLength(content.stroke.lineWidth);
      }
      record_.nodes[index].attributes["fill"] = paintDescription(paint, style);
      markDrawn(index, paint, geometry);
    } else if constexpr (std::is_same_v<T, ImageNode>) {
      if (!findSymbol(content.name)) return;
      Rect rect = content.resizable ? frame
                                    : aligned(measurer_.naturalSymbolSize(node), frame, Alignment::center(),
                                              env.layoutDirection);
      ShapeStyle style = foregroundOf(env);
      Paint paint = resolvePaint(style, env, rect);
      auto font = env.font.resolve(env);
      emit(DrawSymbol{content.name, rect, paint, font.weight});
      auto& attributes = record_.nodes[index].attributes;
      attributes["fill"] = paintDescription(paint, style);
      attributes["weight"] = toString(font.weight);
      markDrawn(index, paint, ShapeGeometry{ShapeOutline{}, rect});
    } else if constexpr (std::is_same_v<T, ProgressNode>) {
      Paint paint = resolvePaint(env.foregroundStyle.value_or(Color::gray()), env, frame);
      emit(DrawSpinner{frame, paint.color});
      markDrawn(index, paint, ShapeGeometry{ShapeOutline{}, frame});
    } else if constexpr (std::is_same_v<T, ButtonNode>) {
      record_.nodes[index].action = content.action;
      record_.nodes[index].textInput = content.textInput;
      place(*node.children[0], frame, proposal, ctx, {});
    } else if constexpr (std::is_same_v<T, PaddingNode>) {
      placePadded(node, frame, proposal, ctx, std::move(pending));
    } else if constexpr (std::is_same_v<T, FixedFrameNode>) {
      ProposedSize inner{content.width ? content.width : proposal.width,
                         content.height ? content.height : proposal.height};
      placeChildAligned(*node.children[0], inner, frame, content.alignment, ctx, std::move(pending));
    } else if constexpr (std::is_same_v<T, FlexibleFrameNode>) {
      const auto& f = content.bounds;
      auto onAxis = [](std::optional<double> offered, std::optional<double> ideal, std::optional<double> low,
                       std::optional<double> high) -> std::optional<double> {
        if (!offered) return ideal;
        double value = *offered;
        if (low) value = std::max(value, *low);
        if (high) value = std::min(value, *high);
        return value;
      };
      ProposedSize inner{onAxis(proposal.width, f.idealWidth, f.minWidth, f.maxWidth),
                         onAxis(proposal.height, f.idealHeight, f.minHeight, f.maxHeight)};
      placeChildAligned(*node.children[0], inner, frame, f.alignment, ctx, std::move(pending));
    } else if constexpr (std::is_same_v<T, FixedSizeNode>) {
      ProposedSize inner{content.horizontal ? std::nullopt : proposal.width,
                         content.vertical ? std::nullopt : proposal.height};
      place(*node.children[0], frame, inner, ctx, std::move(pending));
    } else if constexpr (std::is_same_v<T, LayerNode>) {
      placeLayer(node, content, frame, proposal, ctx, std::move(pending));
    } else if constexpr (std::is_same_v<T, EffectNode>) {
      placeEffect(node, content, frame, proposal, ctx, std::move(pending));
    } else if constexpr (std::is_same_v<T, GeometryReaderNode>) {
      node.children.clear();
      node.children.push_back(resolve(content.content(frame.size()), node.env));
      placeChildAligned(*node.children[0], filled, frame, Alignment::topLeading(), ctx, {});
    } else if constexpr (std::is_same_v<T, ScrollNode> || std::is_same_v<T, ListNode>) {
      placeScroll(node, content, frame, ctx);
    } else if constexpr (std::is_same_v<T, TabViewNode>) {
      placePages(node, content, frame, ctx, index);
    } else if constexpr (std::is_same_v<T, AlertNode>) {
      place(*node.children[0], frame, proposal, ctx, std::move(pending));
      if (node.children.size() > 1) alerts_.push_back({node.children[1].get(), ctx});
    } else if constexpr (std::is_same_v<T, SectionNode> || std::is_same_v<T, NavigationNode>) {
      place(*node.children[0], frame, std::is_same_v<T, SectionNode> ? proposal : filled, ctx, {});
    } else {
      static_assert(std::is_same_v<T, EmptyNode> || std::is_same_v<T, SpacerNode> ||
                    std::is_same_v<T, StackNode> || std::is_same_v<T, BodyNode> ||
                    std::is_same_v<T, EnvironmentNode>);
    }
  }

  void placeText(Resolved& node, Rect frame, ProposedSize proposal, int index) {
    const Environment& env = *node.env;
    TextLayout text = measurer_.textLayout(node, proposal);
    ShapeStyle style = foregroundOf(env);
    Paint paint = resolvePaint(style, env, frame);
    DrawText op;
    op.font = text.font;
    op.paint = paint;
    op.lineHeight = text.metrics.lineHeight;
    op.ascent = text.metrics.ascent;
    double y = frame.y + (frame.height - text.size.height) / 2;
    std::string joined;
    // Leading and trailing follow the layout direction, as the frames do.
    TextAlignment alignment = env.multilineTextAlignment;
    if (env.layoutDirection == LayoutDirection::RightToLeft && alignment != TextAlignment::Center)
      alignment = alignment == TextAlignment::Leading ? TextAlignment::Trailing : TextAlignment::Leading;
    for (const auto& line : text.lines) {
      double x = frame.x;
      if (alignment == TextAlignment::Center) x += (frame.width - line.width) / 2;
      if (alignment == TextAlignment::Trailing) x += frame.width - line.width;
      op.lines.push_back({line.text, {x, y}, line.width});
      y += text.metrics.lineHeight;
      joined += (joined.empty() ? "" : "|") + line.text;
    }
    if (env.strikethrough.active) {
      op.strikethrough = true;
      op.strikethroughPattern = env.strikethrough.pattern;
      op.strikethroughColor = env.strikethrough.color ? env.strikethrough.color->resolve(env) : paint.color;
      op.strikethroughOffset = text.metrics.strikethroughOffset;
      op.strikethroughThickness = text.metrics.strikethroughThickness;
    }
    auto& attributes = record_.nodes[index].attributes;
    attributes["font"] =
        text.font.family + " " + formatLength(text.font.size) + " " + toString(text.font.weight);
    attributes["color"] = paintDescription(paint, style);
    if (text.lines.size() > 1 || text.truncated) attributes["lines"] = joined;
    if (op.strikethrough) attributes["strikethrough"] = hexString(op.strikethroughColor);
    emit(std::move(op));
    markDrawn(index, paint, ShapeGeometry{ShapeOutline{}, frame});
  }

  void placeLayer(Resolved& node, const LayerNode& layer, Rect frame, ProposedSize proposal,
                  const Context& ctx, Pending pending) {
    Resolved& child = *node.children[0];
    auto placeContent = [&](const char* name, Rect in) {
      if (node.children.size() < 2) return;
      Pending secondary;
      secondary.layer = name;
      placeChildAligned(*node.children[1], {in.width, in.height}, in, layer.alignment, ctx,
                        std::move(secondary));
    };
    switch (layer.kind) {
      case LayerNode::Kind::Background:
        placeContent("background", frame);
        place(child, frame, proposal, ctx, std::move(pending));
        break;
      case LayerNode::Kind::Overlay:
        place(child, frame, proposal, ctx, std::move(pending));
        placeContent("overlay", frame);
        break;
      case LayerNode::Kind::ContainerBackground: {
        auto* saved = target_;
        int savedBase = paintBase_;
        target_ = &containerOperations_;
        paintBase_ = kContainerPaintBase;
        placeContent("containerBackground", canvas_);
        target_ = saved;
        paintBase_ = savedBase;
        place(child, frame, proposal, ctx, std::move(pending));
        break;
      }
      case LayerNode::Kind::ListRowBackground:  // drawn by the list; elsewhere it has no effect
        place(child, frame, proposal, ctx, std::move(pending));
        break;
    }
  }

  Rect ignoringSafeArea(Rect frame, Edge edges, LayoutDirection direction) const {
    constexpr double touching = 0.5;
    bool rightToLeft = direction == LayoutDirection::RightToLeft;
    const Edge left = rightToLeft ? Edge::Trailing : Edge::Leading;
    const Edge right = rightToLeft ? Edge::Leading : Edge::Trailing;
    Rect out = frame;
    if (includes(edges, Edge::Top) && std::abs(frame.minY() - safe_.minY()) < touching) {
      out.height += out.y - canvas_.y;
      out.y = canvas_.y;
    }
    if (includes(edges, left) && std::abs(frame.minX() - safe_.minX()) < touching) {
      out.width += out.x - canvas_.x;
      out.x = canvas_.x;
    }
    if (includes(edges, Edge::Bottom) && std::abs(frame.maxY() - safe_.maxY()) < touching) {
      out.height = canvas_.maxY() - out.y;
    }
    if (includes(edges, right) && std::abs(frame.maxX() - safe_.maxX()) < touching) {
      out.width = canvas_.maxX() - out.x;
    }
    return out;
  }

  void placeEffect(Resolved& node, const EffectNode& effect, Rect frame, ProposedSize proposal, Context ctx,
                   Pending pending) {
    Resolved& child = *node.children[0];
    auto transformed = [&](const AffineTransform& transform) {
      withLayer(PushLayer{transform, 1, std::nullopt, std::nullopt}, ctx,
                [&] { place(child, frame, proposal, ctx, std::move(pending)); });
    };
    std::visit(
        [&](const auto& kind) {
          using K = std::decay_t<decltype(kind)>;
          if constexpr (std::is_same_v<K, EffectNode::Opacity>) {
            ctx.opacity *= kind.value;
            withLayer(PushLayer{{}, kind.value, std::nullopt, std::nullopt}, ctx,
                      [&] { place(child, frame, proposal, ctx, std::move(pending)); });
          } else if constexpr (std::is_same_v<K, EffectNode::Scale>) {
            transformed(AffineTransform::scale(kind.x, kind.y).about(anchorPoint(frame, kind.anchor)));
          } else if constexpr (std::is_same_v<K, EffectNode::Rotation>) {
            transformed(AffineTransform::rotation(kind.angle).about(anchorPoint(frame, kind.anchor)));
          } else if constexpr (std::is_same_v<K, EffectNode::Offset>) {
            bool rightToLeft = node.env->layoutDirection == LayoutDirection::RightToLeft;
            transformed(AffineTransform::translation(rightToLeft ? -kind.x : kind.x, kind.y));
          } else if constexpr (std::is_same_v<K, EffectNode::Transform>) {
            transformed(kind.transform.about(frame.origin()));
          } else if constexpr (std::is_same_v<K, EffectNode::Geometry>) {
            pending.attributes["effect"] = kind.effect->description();
            transformed(kind.effect->effectValue(frame.size()).about(frame.origin()));
          } else if constexpr (std::is_same_v<K, EffectNode::Clip>) {
            withLayer(PushLayer{{}, 1, ShapeGeometry{kind.shape, frame}, std::nullopt}, ctx,
                      [&] { place(child, frame, proposal, ctx, std::move(pending)); });
          } else if constexpr (std::is_same_v<K, EffectNode::Shadow>) {
            ShadowSpec shadow{kind.color.resolve(*node.env), kind.radius, kind.x, kind.y};
            withLayer(PushLayer{{}, 1, std::nullopt, shadow}, ctx,
                      [&] { place(child, frame, proposal, ctx, std::move(pending)); });
          } else {
            if constexpr (std::is_same_v<K, EffectNode::ContentShape>) {
              pending.contentShape = ShapeGeometry{kind.shape, frame};
            } else if constexpr (std::is_same_v<K, EffectNode::HitTesting>) {
              ctx.hitTestable = ctx.hitTestable && kind.enabled;
            } else if constexpr (std::is_same_v<K, EffectNode::Tap>) {
              pending.action = kind.action;
            } else if constexpr (std::is_same_v<K, EffectNode::Identifier>) {
              pending.identifier = kind.value;
            } else if constexpr (std::is_same_v<K, EffectNode::Tag>) {
              pending.tag = kind.value;
            } else if constexpr (std::is_same_v<K, EffectNode::SafeArea>) {
              frame = ignoringSafeArea(frame, kind.edges, node.env->layoutDirection);
              pending.attributes["ignoresSafeArea"] = "true";
            } else if constexpr (std::is_same_v<K, EffectNode::Attribute>) {
              auto& value = pending.attributes[kind.name];
              value += (value.empty() ? "" : "; ") + kind.value;
            } else if constexpr (std::is_same_v<K, EffectNode::Accessibility>) {
              ctx.accessibilityHidden = ctx.accessibilityHidden || addAccessibility(kind, *node.env, pending);
            } else {
              static_assert(std::is_same_v<K, EffectNode::Priority>);
            }
            place(child, frame, proposal, ctx, std::move(pending));
          }
        },
        effect.kind);
  }

  // A lazy list: the slots in its window, each where it would be were the whole list laid out, in its
  // sections' nodes; the content scrolled by the offset the list holds.
  void placeList(Resolved& node, Rect frame, Context ctx) {
    ListContent& content = *node.list;
    content.laidOut = std::make_unique<ListLayout>(node, frame.width, frame.height, measurer_);
    ListLayout& list = *content.laidOut;
    record_.lists.push_back({ctx.parent, list.offset(), list.contentHeight(), list.rowCount(),
                             list.firstRowMade(), list.rowsMade()});
    const LayoutDirection direction = node.env->layoutDirection;
    const ProposedSize along{frame.width, std::nullopt};
    const auto placeSlot = [&](ListLayout::Slot& slot, const Context& in) {
      const Size size = measurer_.sizeThatFits(*slot.made, along);
      place(*slot.made,
            aligned(size, {frame.x, frame.y + slot.top, frame.width, size.height}, Alignment::topLeading(),
                    direction),
            along, in, {});
    };
    const std::vector<View>& elements = std::get<ListNode>(node.node->content).sections;
    withLayer(PushLayer{{}, 1, ShapeGeometry{ShapeOutline{}, frame}, std::nullopt}, ctx, [&] {
      withLayer(
          PushLayer{AffineTransform::translation(0, -list.offset()), 1, std::nullopt, std::nullopt}, ctx,
          [&] {
            auto& slots = list.slots();
            for (std::size_t i = 0; i < slots.size();) {
              if (!slots[i].isSectionSlot) {
                if (slots[i].made) placeSlot(slots[i], ctx);
                ++i;
                continue;
              }
              // A section: its node spans its header and rows, and holds those made.
              std::size_t end = i;
              bool anyMade = false;
              for (; end < slots.size() && slots[end].isSectionSlot && slots[end].element == slots[i].element;
                   ++end)
                anyMade = anyMade || slots[end].made != nullptr;
              if (anyMade) {
                const double height = slots[end - 1].top + slots[end - 1].height - slots[i].top;
                ResolvedPtr section = resolveSectionFrame(elements[slots[i].element], node.env);
                Pending none;
                Context inSection = ctx;
                inSection.parent = recordNode(
                    *section,
                    aligned({frame.width, height}, {frame.x, frame.y + slots[i].top, frame.width, height},
                            Alignment::topLeading(), direction),
                    ctx, none);
                inSection.depth += 1;
                for (std::size_t s = i; s < end; ++s) {
                  if (slots[s].made) placeSlot(slots[s], inSection);
                }
              }
              i = end;
            }
          });
    });
  }

  template <class T>
  void placeScroll(Resolved& node, const T& scroll, Rect frame, Context ctx) {
    if constexpr (std::is_same_v<T, ListNode>) {
      if (node.children.empty()) return placeList(node, frame, ctx);
    }
    Resolved& content = *node.children[0];
    bool vertical = scrollAxis(scroll) == Axis::Vertical;
    Size size = measurer_.sizeThatFits(content, vertical ? ProposedSize{frame.width, std::nullopt}
                                                         : ProposedSize{std::nullopt, frame.height});
    Rect contentFrame{frame.x, frame.y, vertical ? frame.width : size.width,
                      vertical ? size.height : frame.height};
    std::optional<std::string> target;
    UnitPoint anchor = UnitPoint::bottom();
    if constexpr (std::is_same_v<T, ScrollNode>) {
      target = scroll.options.scrolledTo;
      anchor = scroll.options.anchor;
      record_.nodes[ctx.parent].attributes["showsIndicators"] =
          scroll.options.showsIndicators ? "true" : "false";
    }
    withLayer(PushLayer{{}, 1, ShapeGeometry{ShapeOutline{}, frame}, std::nullopt}, ctx, [&] {
      std::size_t pushIndex = target_->size();
      std::size_t firstNode = record_.nodes.size();
      AffineTransform outer = ctx.transform;
      ProposedSize along =
          vertical ? ProposedSize{frame.width, std::nullopt} : ProposedSize{std::nullopt, frame.height};
      withLayer(PushLayer{}, ctx, [&] { place(content, contentFrame, along, ctx, {}); });
      if (target) scrollTo(*target, anchor, frame, contentFrame, pushIndex, firstNode, outer);
    });
  }

  // Scrolls so that the node with `identifier` sits at the anchor's edge of the visible frame,
  // no further than the content allows: a translation of the content layer and its nodes.
  void scrollTo(const std::string& identifier, UnitPoint anchor, Rect visible, Rect content,
                std::size_t pushIndex, std::size_t firstNode, const AffineTransform& outer) {
    auto found =
        std::find_if(record_.nodes.begin() + static_cast<std::ptrdiff_t>(firstNode), record_.nodes.end(),
                     [&](const LayoutNode& n) { return n.identifier == identifier; });
    auto inverse = outer.inverted();
    if (found == record_.nodes.end() || !inverse) return;
    auto axisShift = [](double targetStart, double targetLength, double visibleStart, double visibleLength,
                        double contentLength, double fraction) {
      double shift = (targetStart + targetLength * fraction) - (visibleStart + visibleLength * fraction);
      return std::clamp(shift, 0.0, std::max(0.0, contentLength - visibleLength));
    };
    double dx = axisShift(found->frame.x - content.x + visible.x, found->frame.width, visible.x,
                          visible.width, content.width, anchor.x);
    double dy = axisShift(found->frame.y - content.y + visible.y, found->frame.height, visible.y,
                          visible.height, content.height, anchor.y);
    AffineTransform shift = AffineTransform::translation(-dx, -dy);
    std::get<PushLayer>((*target_)[pushIndex]).transform = shift;
    AffineTransform conjugate = outer.after(shift).after(*inverse);
    for (auto node = record_.nodes.begin() + static_cast<std::ptrdiff_t>(firstNode);
         node != record_.nodes.end(); ++node) {
      node->transform = conjugate.after(node->transform);
    }
  }

  void placePages(Resolved& node, const TabViewNode& tabs, Rect frame, const Context& ctx, int index) {
    if (!node.children.empty()) {
      placeChildAligned(*node.children[0], {frame.width, frame.height}, frame, Alignment::center(), ctx, {});
    }
    record_.nodes[index].attributes["selection"] = std::to_string(tabs.selection);
    record_.nodes[index].attributes["pages"] = std::to_string(tabs.pages.size());
    int count = static_cast<int>(tabs.pages.size());
    int selected = static_cast<int>(node.selectedPage);
    // The page dots, centred at the bottom: the shown page bright, the others dim; a single page
    // shows none, as the platform's automatic index does. They run as the pages do: the first page's
    // dot on the leading side.
    if (count < 2) return;
    double width = count * kPageDotDiameter + (count - 1) * kPageDotGap;
    double x = frame.midX() - width / 2;
    double y = frame.maxY() - kPageDotsInset - kPageDotDiameter;
    const bool rightToLeft = node.env->layoutDirection == LayoutDirection::RightToLeft;
    for (int dot = 0; dot < count; ++dot) {
      const int i = rightToLeft ? count - 1 - dot : dot;
      Paint paint{RGBA{1, 1, 1, i == selected ? 1.0 : 0.35}, {}, {}, {}};
      emit(FillShape{
          ShapeGeometry{ShapeOutline{ShapeKind::Circle}, {x, y, kPageDotDiameter, kPageDotDiameter}}, paint});
      x += kPageDotDiameter + kPageDotGap;
    }
  }

  Measurer& measurer_;
  LayoutRecord& record_;
  Rect canvas_;
  Rect safe_;
  std::vector<DrawOp>* target_;
  std::vector<DrawOp> containerOperations_;
  int paintBase_ = 0;
  int paintCounter_ = 0;
  std::vector<std::pair<Resolved*, Context>> alerts_;
};

}  // namespace

LayoutRecord layout(const View& view, Size canvas, const Environment& environment, TextMeasurer& measurer,
                    const LayoutOptions& options) {
  LayoutRecord record;
  record.canvas = canvas;
  record.environment = environment;
  LayoutNode root;
  root.role = "Canvas";
  root.frame = {0, 0, canvas.width, canvas.height};
  root.hitTestable = true;
  record.nodes.push_back(std::move(root));

  auto env = std::make_shared<const Environment>(environment);
  ResolvedPtr tree = resolve(view, env);
  Measurer measure(measurer);
  const EdgeInsets& in = options.safeArea;
  Rect canvasRect{0, 0, canvas.width, canvas.height};
  const bool rightToLeft = environment.layoutDirection == LayoutDirection::RightToLeft;
  Rect safe{rightToLeft ? in.trailing : in.leading, in.top,
            std::max(0.0, canvas.width - in.leading - in.trailing),
            std::max(0.0, canvas.height - in.top - in.bottom)};
  Size size = measure.sizeThatFits(*tree, {safe.width, safe.height});
  Placer placer(measure, record, canvasRect, safe);
  placer.place(*tree, aligned(size, safe, Alignment::center(), environment.layoutDirection),
               {safe.width, safe.height}, Context{}, {});
  placer.finish();
  return record;
}

}  // namespace pellory::ui
