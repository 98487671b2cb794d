#include "platform/ui/view.h"

#include "platform/ui/view_node.h"

namespace pellory::ui {

using namespace detail;

View makeView(std::shared_ptr<const Node> node) {
  return View(std::move(node));
}

namespace {

template <class T>
View make(T content) {
  return makeView(std::make_shared<const Node>(Node{std::move(content)}));
}

View effect(const View& child, EffectNode::Kind kind) {
  return make(EffectNode{std::move(kind), child});
}

View attribute(const View& child, std::string name, std::string value) {
  return effect(child, EffectNode::Attribute{std::move(name), std::move(value)});
}

View shapeView(const ShapeOutline& outline, ShapeNode::Paint paint, std::optional<ShapeStyle> style,
               StrokeStyle stroke) {
  return make(ShapeNode{outline, paint, std::move(style), std::move(stroke), false});
}

std::shared_ptr<const Node> shapeNode(const ShapeOutline& outline) {
  return std::make_shared<const Node>(
      Node{ShapeNode{outline, ShapeNode::Paint::Fill, std::nullopt, {}, false}});
}

}  // namespace

View::View() : View(EmptyView()) {}
View::View(const Color& color)
    : View(make(ShapeNode{ShapeOutline{}, ShapeNode::Paint::Fill, ShapeStyle(color), {}, true})) {}

Shape::Shape(ShapeOutline outline) : View(shapeNode(outline)), outline_(outline) {}

View View::fromBody(std::function<View(const Environment&)> body) {
  return make(BodyNode{std::move(body)});
}

View Shape::fill(const ShapeStyle& style) const {
  return shapeView(outline_, ShapeNode::Paint::Fill, style, {});
}
View Shape::stroke(const ShapeStyle& style, const StrokeStyle& strokeStyle) const {
  return shapeView(outline_, ShapeNode::Paint::Stroke, style, strokeStyle);
}
View Shape::stroke(const ShapeStyle& style, double lineWidth) const {
  return stroke(style, StrokeStyle{.lineWidth = lineWidth});
}
View Shape::strokeBorder(const ShapeStyle& style, double lineWidth) const {
  return shapeView(outline_, ShapeNode::Paint::StrokeBorder, style, StrokeStyle{.lineWidth = lineWidth});
}

View View::padding() const {
  return make(PaddingNode{std::nullopt, *this});
}
View View::padding(double length) const {
  return padding(EdgeInsets::all(length));
}
View View::padding(Edge edges, double length) const {
  return padding(EdgeInsets::on(edges, length));
}
View View::padding(const EdgeInsets& insets) const {
  return make(PaddingNode{insets, *this});
}

View View::frame(std::optional<double> width, std::optional<double> height, Alignment alignment) const {
  return make(FixedFrameNode{width, height, alignment, *this});
}
View View::frame(const FlexibleFrame& bounds) const {
  return make(FlexibleFrameNode{bounds, *this});
}
View View::layoutPriority(double priority) const {
  return effect(*this, EffectNode::Priority{priority});
}
View View::fixedSize(const FixedAxes& axes) const {
  return make(FixedSizeNode{axes.horizontal, axes.vertical, *this});
}
View View::ignoresSafeArea(Edge edges) const {
  return effect(*this, EffectNode::SafeArea{edges});
}

View View::resizable() const {
  const auto* image = std::get_if<ImageNode>(&node_->content);
  if (!image) return *this;
  return make(ImageNode{image->name, true});
}

View View::background(const View& content, Alignment alignment) const {
  return make(LayerNode{LayerNode::Kind::Background, alignment, *this, content});
}
View View::overlay(const View& content, Alignment alignment) const {
  return make(LayerNode{LayerNode::Kind::Overlay, alignment, *this, content});
}
View View::containerBackground(const View& content, Alignment alignment) const {
  return make(LayerNode{LayerNode::Kind::ContainerBackground, alignment, *this, content});
}
View View::listRowBackground(const View& content) const {
  return make(LayerNode{LayerNode::Kind::ListRowBackground, Alignment::center(), *this, content});
}

View View::opacity(double value) const {
  return effect(*this, EffectNode::Opacity{value});
}
View View::scaleEffect(double scale, UnitPoint anchor) const {
  return scaleEffect(scale, scale, anchor);
}
View View::scaleEffect(double x, double y, UnitPoint anchor) const {
  return effect(*this, EffectNode::Scale{x, y, anchor});
}
View View::rotationEffect(Angle angle, UnitPoint anchor) const {
  return effect(*this, EffectNode::Rotation{angle, anchor});
}
View View::offset(double x, double y) const {
  return effect(*this, EffectNode::Offset{x, y});
}
View View::transformEffect(const AffineTransform& transform) const {
  return effect(*this, EffectNode::Transform{transform});
}
View View::geometryEffect(std::shared_ptr<const GeometryEffect> geometry) const {
  return effect(*this, EffectNode::Geometry{std::move(geometry)});
}
View View::clipShape(const Shape& shape) const {
  return effect(*this, EffectNode::Clip{shape.outline()});
}
View View::shadow(const Color& color, double radius, double x, double y) const {
  return effect(*this, EffectNode::Shadow{color, radius, x, y});
}

View View::contentShape(const Shape& shape) const {
  return effect(*this, EffectNode::ContentShape{shape.outline()});
}
View View::allowsHitTesting(bool enabled) const {
  return effect(*this, EffectNode::HitTesting{enabled});
}
View View::onTapGesture(Action action) const {
  return effect(*this, EffectNode::Tap{std::move(action)});
}

View View::id(std::string identifier) const {
  return effect(*this, EffectNode::Identifier{std::move(identifier)});
}
View View::tag(int value) const {
  return effect(*this, EffectNode::Tag{value});
}
View View::navigationTitle(std::string title) const {
  return attribute(*this, "navigationTitle", std::move(title));
}
View View::navigationBarBackButtonHidden(bool hidden) const {
  return attribute(*this, "navigationBarBackButtonHidden", hidden ? "true" : "false");
}

namespace {

View accessibility(const View& child, EffectNode::Accessibility modifier) {
  return effect(child, std::move(modifier));
}

using AccessibilityKind = EffectNode::Accessibility::Kind;

}  // namespace

View View::accessibilityLabel(AccessibilityText label) const {
  return accessibility(*this, {.kind = AccessibilityKind::Label, .text = std::move(label)});
}
View View::accessibilityValue(AccessibilityText value) const {
  return accessibility(*this, {.kind = AccessibilityKind::Value, .text = std::move(value)});
}
View View::accessibilityHint(AccessibilityText hint) const {
  return accessibility(*this, {.kind = AccessibilityKind::Hint, .text = std::move(hint)});
}
View View::accessibilityAddTraits(AccessibilityTraits traits) const {
  return accessibility(*this, {.kind = AccessibilityKind::AddTraits, .traits = traits});
}
View View::accessibilityRemoveTraits(AccessibilityTraits traits) const {
  return accessibility(*this, {.kind = AccessibilityKind::RemoveTraits, .traits = traits});
}
View View::accessibilityHidden(bool hidden) const {
  return accessibility(*this, {.kind = AccessibilityKind::Hidden, .hidden = hidden});
}
View View::accessibilityElement(AccessibilityChildBehavior children) const {
  return accessibility(*this, {.kind = AccessibilityKind::Element, .children = children});
}
View View::accessibilityAction(AccessibilityText name, Action action) const {
  return accessibility(
      *this, {.kind = AccessibilityKind::Action, .text = std::move(name), .action = std::move(action)});
}

View View::environment(std::function<void(Environment&)> change) const {
  return make(EnvironmentNode{std::move(change), *this});
}
View View::font(const Font& value) const {
  return environment([value](Environment& e) { e.font = value; });
}
View View::fontWeight(FontWeight weight) const {
  return environment([weight](Environment& e) { e.fontWeight = weight; });
}
View View::foregroundStyle(const ShapeStyle& style) const {
  return environment([style](Environment& e) { e.foregroundStyle = style; });
}
View View::lineLimit(std::optional<int> lines) const {
  return environment([lines](Environment& e) { e.lineLimit = lines; });
}
View View::multilineTextAlignment(TextAlignment alignment) const {
  return environment([alignment](Environment& e) { e.multilineTextAlignment = alignment; });
}
View View::minimumScaleFactor(double factor) const {
  return environment([factor](Environment& e) { e.minimumScaleFactor = std::clamp(factor, 0.01, 1.0); });
}
View View::strikethrough(const Strikethrough& style) const {
  return environment([style](Environment& e) { e.strikethrough = style; });
}

View View::alert(std::string title, bool isPresented, std::vector<AlertButton> buttons,
                 Action onDismiss) const {
  return make(AlertNode{std::move(title), isPresented, std::move(buttons), std::move(onDismiss), *this});
}

View View::animation(const Animation& value, std::string watched) const {
  return attribute(*this, "animation", value.description() + " value=" + watched);
}
View View::transition(const Transition& value) const {
  return attribute(*this, "transition", value.description());
}
View View::contentTransition(const ContentTransition& value) const {
  return attribute(*this, "contentTransition", value.description());
}
View View::symbolEffect(const SymbolEffect& value, bool isActive) const {
  return attribute(*this, "symbolEffect", value.description() + (isActive ? " active" : " inactive"));
}

View VStack(std::vector<View> children, VStackOptions options) {
  return make(StackNode{
      Axis::Vertical, {options.alignment, VerticalAlignment::Center}, options.spacing, std::move(children)});
}
View HStack(std::vector<View> children, HStackOptions options) {
  return make(StackNode{Axis::Horizontal,
                        {HorizontalAlignment::Center, options.alignment},
                        options.spacing,
                        std::move(children)});
}
View ZStack(std::vector<View> children, ZStackOptions options) {
  return make(ZStackNode{options.alignment, std::move(children)});
}

View Spacer(std::optional<double> minLength) {
  return make(SpacerNode{minLength});
}
View EmptyView() {
  static const auto empty = std::make_shared<const Node>(Node{EmptyNode{}});
  return makeView(empty);
}

View Text(std::string verbatim) {
  return make(TextNode{std::move(verbatim), false, {}});
}
View LocalizedText(std::string key, std::vector<FormatArgument> arguments) {
  return make(TextNode{std::move(key), true, std::move(arguments)});
}
View Image(std::string systemName) {
  return make(ImageNode{std::move(systemName), false});
}

View Button(Action action, View label) {
  return make(ButtonNode{std::move(action), nullptr, std::move(label)});
}
View TextFieldLink(std::function<void(std::string)> onSubmit, View label) {
  return make(ButtonNode{Action("text input", nullptr), std::move(onSubmit), std::move(label)});
}

View EnvironmentReader(std::function<View(const Environment&)> content) {
  return make(BodyNode{std::move(content)});
}
View GeometryReader(std::function<View(Size)> content) {
  return make(GeometryReaderNode{std::move(content)});
}
View ScrollView(View content, ScrollOptions options) {
  return make(ScrollNode{std::move(options), std::move(content)});
}
View Section(View header, std::vector<View> rows) {
  const std::size_t count = rows.size();
  return Section(std::move(header),
                 ForEach{count, [rows = std::move(rows)](std::size_t row) { return rows.at(row); }});
}
View Section(View header, ForEach rows) {
  return make(SectionNode{std::move(header), std::move(rows)});
}
View List(std::vector<View> sections, ListOptions options) {
  return make(ListNode{std::move(sections), std::move(options.state)});
}
View NavigationStack(View root) {
  return make(NavigationNode{std::move(root)});
}
View TabView(int selection, std::vector<View> pages) {
  return make(TabViewNode{selection, std::move(pages)});
}
View ProgressView() {
  return make(ProgressNode{});
}

View AccessoryWidgetBackground() {
  return EnvironmentReader([](const Environment& environment) -> View {
    auto family = environment.widgetFamily;
    bool round =
        family == base::WidgetFamily::accessoryCircular || family == base::WidgetFamily::accessoryCorner;
    Color backdrop = Color::white().opacity(0.14);
    return round ? Circle().fill(backdrop) : RoundedRectangle(8, CornerStyle::Continuous).fill(backdrop);
  });
}

}  // namespace pellory::ui
