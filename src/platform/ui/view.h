#pragma once

#include <concepts>
#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "platform/ui/accessibility.h"
#include "platform/ui/action.h"
#include "platform/ui/animation.h"
#include "platform/ui/color.h"
#include "platform/ui/environment.h"
#include "platform/ui/font.h"
#include "platform/ui/geometry.h"
#include "platform/ui/localized_string.h"
#include "platform/ui/shape_style.h"

namespace pellory::ui {

namespace detail {
struct Node;
class ListLayout;
}  // namespace detail
class Shape;

// A transform of a view's drawing that leaves its layout alone (a shake, a wobble). `effectValue`
// receives the view's laid-out size and returns the transform in the view's own coordinates
// (origin at its top-leading corner).
class GeometryEffect {
 public:
  virtual ~GeometryEffect() = default;
  virtual AffineTransform effectValue(Size size) const = 0;
  // How dumps name the effect, e.g. "ShakeEffect(animatableData: 0.5)".
  virtual std::string description() const = 0;
};

// The bounds of a flexible frame; absent members leave the child's own sizing on that axis.
struct FlexibleFrame {
  std::optional<double> minWidth{};
  std::optional<double> idealWidth{};
  std::optional<double> maxWidth{};
  std::optional<double> minHeight{};
  std::optional<double> idealHeight{};
  std::optional<double> maxHeight{};
  Alignment alignment = Alignment::center();
};

// The axes a fixedSize modifier fixes.
struct FixedAxes {
  bool horizontal = true;
  bool vertical = true;
};

// A button of an alert: its title is a key of the string table.
struct AlertButton {
  enum class Role : unsigned char { Default, Cancel, Destructive };
  std::string title{};
  Role role = Role::Default;
  Action action{};
};

class View;
// A view struct of a deliverable: a value with `View body(const Environment&) const`.
template <class T>
concept ViewBody = requires(const T& value, const Environment& environment) {
  { value.body(environment) } -> std::convertible_to<View>;
};

// A view: an immutable value, cheap to copy (it shares its node). Modifiers return a new view that
// wraps this one, so they read in the order they apply:
//   Text(title).font(Font::caption().bold()).lineLimit(2).padding(Edge::Horizontal, 4)
// Nothing is measured or drawn until layout (layout.h).
class View {
 public:
  // The empty view: takes no space and draws nothing.
  View();
  // A colour filling the space it is offered.
  View(const Color& color);
  // A deliverable's view struct; its body is evaluated with the environment at layout.
  template <ViewBody T>
  View(T value)
      : View(fromBody([value = std::move(value)](const Environment& environment) -> View {
          return value.body(environment);
        })) {}

  // Layout.
  View padding() const;  // the platform's default padding on every edge
  View padding(double length) const;
  View padding(Edge edges, double length) const;
  View padding(const EdgeInsets& insets) const;
  // A fixed frame: an absent axis keeps the child's own sizing there.
  View frame(std::optional<double> width, std::optional<double> height,
             Alignment alignment = Alignment::center()) const;
  View frame(const FlexibleFrame& bounds) const;
  // Higher priority: shrinks later and grows sooner in a stack.
  View layoutPriority(double priority) const;
  // The child's ideal size on the chosen axes, whatever is offered: `fixedSize({.vertical = false})`.
  View fixedSize(const FixedAxes& axes = {}) const;
  // Extends the view into the safe area on the given edges where it touches them.
  View ignoresSafeArea(Edge edges = Edge::All) const;
  // Symbols only: stretch to the frame offered instead of keeping the font's size.
  View resizable() const;

  // Layers: the secondary view is offered this view's size and aligned in it.
  View background(const View& content, Alignment alignment = Alignment::center()) const;
  View overlay(const View& content, Alignment alignment = Alignment::center()) const;
  // A widget's container background: drawn behind everything, over the whole widget.
  View containerBackground(const View& content, Alignment alignment = Alignment::center()) const;
  // The background of this view as a row of a List.
  View listRowBackground(const View& content) const;

  // Drawing effects (layout stays as it is).
  View opacity(double value) const;
  View scaleEffect(double scale, UnitPoint anchor = UnitPoint::center()) const;
  View scaleEffect(double x, double y, UnitPoint anchor = UnitPoint::center()) const;
  View rotationEffect(Angle angle, UnitPoint anchor = UnitPoint::center()) const;
  View offset(double x, double y) const;
  View transformEffect(const AffineTransform& transform) const;
  View geometryEffect(std::shared_ptr<const GeometryEffect> effect) const;
  template <std::derived_from<GeometryEffect> E>
  View geometryEffect(E effect) const {
    return geometryEffect(std::shared_ptr<const GeometryEffect>(std::make_shared<E>(std::move(effect))));
  }
  View clipShape(const Shape& shape) const;
  View shadow(const Color& color, double radius, double x = 0, double y = 0) const;

  // Taps.
  View contentShape(const Shape& shape) const;  // the area that receives taps
  View allowsHitTesting(bool enabled) const;
  View onTapGesture(Action action) const;

  // Identity, for inspection and for lists and pages.
  View id(std::string identifier) const;
  View tag(int value) const;
  View navigationTitle(std::string title) const;
  View navigationBarBackButtonHidden(bool hidden = true) const;

  // What a screen reader says of the view (accessibility.h, accessibility_elements.h). A label, value
  // or hint of its own makes a view one element combining what is inside it.
  View accessibilityLabel(AccessibilityText label) const;
  View accessibilityValue(AccessibilityText value) const;
  View accessibilityHint(AccessibilityText hint) const;
  View accessibilityAddTraits(AccessibilityTraits traits) const;
  View accessibilityRemoveTraits(AccessibilityTraits traits) const;
  // Decoration, or what another element reads already: neither the view nor anything inside it (its
  // backgrounds and overlays too) is read.
  View accessibilityHidden(bool hidden = true) const;
  // Makes the view one element (ignore, combine) or a container of elements read together (contain).
  View accessibilityElement(AccessibilityChildBehavior children = AccessibilityChildBehavior::ignore) const;
  // A named action offered besides activating the element.
  View accessibilityAction(AccessibilityText name, Action action) const;

  // Text and symbol attributes, inherited by everything below.
  View font(const Font& font) const;
  View fontWeight(FontWeight weight) const;
  View bold() const { return fontWeight(FontWeight::Bold); }
  View foregroundStyle(const ShapeStyle& style) const;
  View lineLimit(std::optional<int> lines) const;  // values below 1 act as 1
  View multilineTextAlignment(TextAlignment alignment) const;
  View minimumScaleFactor(double factor) const;  // 0 < factor ≤ 1
  // A line through the text below: `strikethrough({.active = done, .color = Color::white()})`.
  View strikethrough(const Strikethrough& style = {.active = true}) const;

  // Environment values and shared objects for the subtree.
  View environment(std::function<void(Environment&)> change) const;
  template <class T>
  View environmentObject(std::shared_ptr<T> object) const {
    return environment([object](Environment& environment) { environment.setObject(object); });
  }

  // While `isPresented`, an alert over the whole canvas: the title (a string-table key) above its
  // buttons. A button runs its action, then `onDismiss` (where the owner clears the flag).
  View alert(std::string title, bool isPresented, std::vector<AlertButton> buttons, Action onDismiss) const;

  // Declarations kept in the layout record for an interactive host; still renders ignore them.
  // `value` is the watched value as text.
  View animation(const Animation& animation, std::string value) const;
  View transition(const Transition& transition) const;
  View contentTransition(const ContentTransition& transition) const;
  View symbolEffect(const SymbolEffect& effect, bool isActive = true) const;

  const detail::Node* node() const { return node_.get(); }

 protected:
  explicit View(std::shared_ptr<const detail::Node> node) : node_(std::move(node)) {}

 private:
  static View fromBody(std::function<View(const Environment&)> body);
  friend View makeView(std::shared_ptr<const detail::Node> node);
  std::shared_ptr<const detail::Node> node_;
};

// How a stack places its children: their alignment across the stack's axis and the space between
// neighbours. Absent spacing: the platform's default between neighbours (none next to a Spacer).
struct VStackOptions {
  HorizontalAlignment alignment = HorizontalAlignment::Center;
  std::optional<double> spacing{};
};
struct HStackOptions {
  VerticalAlignment alignment = VerticalAlignment::Center;
  std::optional<double> spacing{};
};
struct ZStackOptions {
  Alignment alignment = Alignment::center();
};

// Stacks: children first, options after (`HStack({…}, {.alignment = VerticalAlignment::Top})`).
View VStack(std::vector<View> children, VStackOptions options = {});
View HStack(std::vector<View> children, HStackOptions options = {});
View ZStack(std::vector<View> children, ZStackOptions options = {});

// Flexible space along the enclosing stack's axis, at least `minLength` (absent: 8).
View Spacer(std::optional<double> minLength = std::nullopt);
View EmptyView();

// A text shown as it is.
View Text(std::string verbatim);
// A text looked up in the deliverable's string table with the preferred languages, then formatted
// ("%lld out of %lld" with two integers).
View LocalizedText(std::string key, std::vector<FormatArgument> arguments = {});

// A symbol by its system name ("checkmark", "sparkles", …), sized by the font. Unknown names draw
// nothing and take no space.
View Image(std::string systemName);
// The names Image knows.
std::vector<std::string> systemSymbolNames();

// A plain-style button: its label as it is, tappable where the label draws (or its content shape).
View Button(Action action, View label);
// A link that asks the platform for a text (keyboard, dictation) and hands the submitted text on.
View TextFieldLink(std::function<void(std::string)> onSubmit, View label);

// Reads the environment while building its content.
View EnvironmentReader(std::function<View(const Environment&)> content);
// Takes all the space offered and builds its content for that size, placed at the top-leading corner.
View GeometryReader(std::function<View(Size)> content);

// A scrolling area: its content gets its ideal length on the axis; still renders show the start, or
// the view with the identifier `scrolledTo` aligned to the given edge.
struct ScrollOptions {
  Axis axis = Axis::Vertical;
  bool showsIndicators = true;
  std::optional<std::string> scrolledTo{};
  UnitPoint anchor = UnitPoint::bottom();
};
View ScrollView(View content, ScrollOptions options = {});

// The rows of a section made on demand, as the platform's ForEach makes them: `count` rows, the n-th
// (from 0) shown as row(n) and known as id(n) (absent: by its position). A list makes only the rows it
// shows; a row's identity carries what the list learnt of it (its height) to wherever it is next time.
struct ForEach {
  std::size_t count = 0;
  std::function<View(std::size_t)> row;
  std::function<std::string(std::size_t)> id{};
};

// Where a list is scrolled and what it has measured of its rows: kept by the list's owner from one
// layout to the next, as the platform keeps a list's state in its view graph. Main thread only.
class ListState {
 public:
  // How far the list is scrolled down, in points from the top of its content. Layout holds it between
  // the top and the end of the content, and leaves here where it held it.
  double offset() const { return offset_; }
  void scrollTo(double offset) { offset_ = offset > 0 ? offset : 0; }

 private:
  friend class detail::ListLayout;
  double offset_ = 0;
  double width_ = -1;  // the width the heights below were measured at
  // The height of each row that was measured, by section and row identity.
  std::map<std::pair<std::size_t, std::string>, double> heights_;
};

struct ListOptions {
  std::shared_ptr<ListState> state{};  // absent: at the top, learning nothing from one layout to the next
};

// A plain list of sections; a section's rows are separated by the platform's row spacing and get
// their list-row backgrounds. The list is lazy, as the platform's is: it makes, lays out and draws only
// the rows in its visible window and a margin around it; its content's height counts the rows it
// measured as they are and the others as the average of those.
View Section(View header, std::vector<View> rows);
View Section(View header, ForEach rows);
View List(std::vector<View> sections, ListOptions options = {});
// The root of a navigation stack; its content's navigationTitle is shown at the top.
View NavigationStack(View root);
// A page-style tab container showing the page whose tag equals `selection`, with page dots. Only the
// shown page is made and laid out.
View TabView(int selection, std::vector<View> pages);
// The indeterminate spinner.
View ProgressView();
// The platform's standard backdrop of accessory widgets and complications: a translucent disc for
// circular and corner families, a rounded rectangle for the others.
View AccessoryWidgetBackground();

}  // namespace pellory::ui

#include "platform/ui/shape.h"  // shapes are views: every user of views gets them
