// Archived views: the view tree as JSON, one object per node ({"t": kind, …}), written with RapidJSON
// (doubles in their shortest exact form, infinite frame bounds as Infinity) and read back into nodes.
#include "platform/ui/view_archive.h"

#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <cmath>
#include <memory>
#include <optional>
#include <stdexcept>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/ui/shape.h"
#include "platform/ui/view_node.h"

namespace pellory::ui {

View makeView(std::shared_ptr<const detail::Node> node);

namespace detail {

// The members of the values that keep them private.
struct ArchiveAccess {
  struct ColorParts {
    int kind, system;
    RGBA literal;
    std::string name;
    double opacity;
  };
  static ColorParts parts(const Color& color) {
    return {static_cast<int>(color.kind_), static_cast<int>(color.system_), color.literal_, color.name_,
            color.opacity_};
  }
  static Color color(const ColorParts& parts) {
    Color color;
    color.kind_ = static_cast<Color::Kind>(parts.kind);
    color.system_ = static_cast<SystemColor>(parts.system);
    color.literal_ = parts.literal;
    color.name_ = parts.name;
    color.opacity_ = parts.opacity;
    return color;
  }
  struct FontParts {
    int style, weight;  // -1: none
    double size;
    int design;
  };
  static FontParts parts(const Font& font) {
    return {font.style_ ? static_cast<int>(*font.style_) : -1,
            font.weight_ ? static_cast<int>(*font.weight_) : -1, font.size_, static_cast<int>(font.design_)};
  }
  static Font font(const FontParts& parts) {
    Font font = Font::system(parts.size);
    font.style_ = parts.style < 0 ? std::nullopt : std::optional(static_cast<TextStyle>(parts.style));
    font.weight_ = parts.weight < 0 ? std::nullopt : std::optional(static_cast<FontWeight>(parts.weight));
    font.design_ = static_cast<FontDesign>(parts.design);
    return font;
  }
};

}  // namespace detail

namespace {

using namespace detail;
using Writer = rapidjson::Writer<rapidjson::StringBuffer, rapidjson::UTF8<>, rapidjson::UTF8<>,
                                 rapidjson::CrtAllocator, rapidjson::kWriteNanAndInfFlag>;
using Json = rapidjson::Value;

// What cannot be archived, or what is wrong in an archive; caught at the top.
struct ArchiveError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

template <class E>
int number(E value) {
  return static_cast<int>(value);
}

// ---- Writing ----

class Archiver {
 public:
  Archiver(Writer& writer, Size canvas) : w_(writer), canvas_(canvas) {}

  void view(const View& view, const Environment& env) {
    std::visit([&](const auto& content) { node(content, env); }, view.node()->content);
  }

 private:
  void key(const char* name) { w_.Key(name); }
  void string(const std::string& text) {
    w_.String(text.data(), static_cast<rapidjson::SizeType>(text.size()));
  }
  void optionalNumber(const std::optional<double>& value) {
    if (value) {
      w_.Double(*value);
    } else {
      w_.Null();
    }
  }
  void numbers(std::initializer_list<double> values) {
    w_.StartArray();
    for (const double value : values) w_.Double(value);
    w_.EndArray();
  }
  void alignment(const Alignment& value) {
    numbers({double(number(value.horizontal)), double(number(value.vertical))});
  }
  void unitPoint(const UnitPoint& value) { numbers({value.x, value.y}); }
  void insets(const EdgeInsets& value) { numbers({value.top, value.leading, value.bottom, value.trailing}); }
  void outline(const ShapeOutline& value) {
    numbers({double(number(value.kind)), value.cornerRadius, double(number(value.cornerStyle)),
             value.trimFrom, value.trimTo, value.inset});
  }
  void color(const Color& value) {
    const ArchiveAccess::ColorParts parts = ArchiveAccess::parts(value);
    w_.StartArray();
    w_.Int(parts.kind);
    w_.Int(parts.system);
    w_.Double(parts.literal.red);
    w_.Double(parts.literal.green);
    w_.Double(parts.literal.blue);
    w_.Double(parts.literal.alpha);
    string(parts.name);
    w_.Double(parts.opacity);
    w_.EndArray();
  }
  void style(const ShapeStyle& value) {
    w_.StartObject();
    if (const auto* plain = std::get_if<Color>(&value)) {
      key("color");
      color(*plain);
    } else if (const auto* gradient = std::get_if<LinearGradient>(&value)) {
      key("gradient");
      w_.StartArray();
      for (const Color& stop : gradient->colors) color(stop);
      w_.EndArray();
      key("from");
      unitPoint(gradient->startPoint);
      key("to");
      unitPoint(gradient->endPoint);
    } else {
      key("material");
      w_.Int(number(std::get<Material>(value)));
    }
    w_.EndObject();
  }
  void font(const Font& value) {
    const ArchiveAccess::FontParts parts = ArchiveAccess::parts(value);
    numbers({double(parts.style), double(parts.weight), parts.size, double(parts.design)});
  }
  void action(const Action& value) { string(value.description); }
  void children(const char* name, const std::vector<View>& views, const Environment& env) {
    key(name);
    w_.StartArray();
    for (const View& child : views) view(child, env);
    w_.EndArray();
  }
  void child(const char* name, const View& value, const Environment& env) {
    key(name);
    view(value, env);
  }
  void start(const char* type) {
    w_.StartObject();
    key("t");
    w_.String(type);
  }

  // The environment values a modifier changed, each under its own name; an optional set to nothing
  // is written as null.
  void changes(const Environment& before, const Environment& after) {
    w_.StartObject();
    if (after.device != before.device) key("device"), w_.Int(number(after.device));
    if (after.widgetFamily != before.widgetFamily) {
      key("widgetFamily");
      if (after.widgetFamily) {
        w_.Int(number(*after.widgetFamily));
      } else {
        w_.Null();
      }
    }
    if (after.renderingMode != before.renderingMode)
      key("renderingMode"), w_.Int(number(after.renderingMode));
    if (after.colorScheme != before.colorScheme) key("colorScheme"), w_.Int(number(after.colorScheme));
    if (after.platformVersion != before.platformVersion) {
      key("platformVersion");
      numbers({double(after.platformVersion.major), double(after.platformVersion.minor)});
    }
    if (after.locale != before.locale) key("locale"), string(after.locale);
    if (after.preferredLanguages != before.preferredLanguages) {
      key("preferredLanguages");
      w_.StartArray();
      for (const std::string& language : after.preferredLanguages) string(language);
      w_.EndArray();
    }
    if (after.layoutDirection != before.layoutDirection) {
      key("layoutDirection"), w_.Int(number(after.layoutDirection));
    }
    if (after.displayScale != before.displayScale) key("displayScale"), w_.Double(after.displayScale);
    if (after.resources != before.resources)
      throw ArchiveError("a view changes the resources it is drawn with");
    if (!(after.font == before.font)) key("font"), font(after.font);
    if (after.fontWeight != before.fontWeight) {
      key("fontWeight");
      if (after.fontWeight) {
        w_.Int(number(*after.fontWeight));
      } else {
        w_.Null();
      }
    }
    if (after.foregroundStyle != before.foregroundStyle) {
      key("foregroundStyle");
      if (after.foregroundStyle) {
        style(*after.foregroundStyle);
      } else {
        w_.Null();
      }
    }
    if (after.lineLimit != before.lineLimit) {
      key("lineLimit");
      if (after.lineLimit) {
        w_.Int(*after.lineLimit);
      } else {
        w_.Null();
      }
    }
    if (after.multilineTextAlignment != before.multilineTextAlignment) {
      key("multilineTextAlignment"), w_.Int(number(after.multilineTextAlignment));
    }
    if (after.minimumScaleFactor != before.minimumScaleFactor) {
      key("minimumScaleFactor"), w_.Double(after.minimumScaleFactor);
    }
    if (!(after.strikethrough == before.strikethrough)) {
      key("strikethrough");
      w_.StartObject();
      key("active"), w_.Bool(after.strikethrough.active);
      key("pattern"), w_.Int(number(after.strikethrough.pattern));
      if (after.strikethrough.color) key("color"), color(*after.strikethrough.color);
      w_.EndObject();
    }
    w_.EndObject();
  }

  void node(const BodyNode& content, const Environment& env) { view(content.body(env), env); }
  void node(const EnvironmentNode& content, const Environment& env) {
    Environment changed = env;
    content.change(changed);
    start("env");
    key("set");
    changes(env, changed);
    child("child", content.child, changed);
    w_.EndObject();
  }
  void node(const StackNode& content, const Environment& env) {
    start("stack");
    key("axis"), w_.Int(number(content.axis));
    key("alignment"), alignment(content.alignment);
    key("spacing"), optionalNumber(content.spacing);
    children("children", content.children, env);
    w_.EndObject();
  }
  void node(const ZStackNode& content, const Environment& env) {
    start("zstack");
    key("alignment"), alignment(content.alignment);
    children("children", content.children, env);
    w_.EndObject();
  }
  void node(const TextNode& content, const Environment&) {
    start("text");
    key("text"), string(content.text);
    key("localized"), w_.Bool(content.localized);
    key("arguments"), formatArguments(content.arguments);
    w_.EndObject();
  }
  void node(const ShapeNode& content, const Environment&) {
    start("shape");
    key("outline"), outline(content.shape);
    key("paint"), w_.Int(number(content.paint));
    if (content.style) key("style"), style(*content.style);
    key("stroke");
    w_.StartArray();
    w_.Double(content.stroke.lineWidth);
    w_.Int(number(content.stroke.lineCap));
    w_.Int(number(content.stroke.lineJoin));
    w_.Double(content.stroke.miterLimit);
    w_.Double(content.stroke.dashPhase);
    for (const double dash : content.stroke.dash) w_.Double(dash);
    w_.EndArray();
    key("isColor"), w_.Bool(content.isColor);
    w_.EndObject();
  }
  void node(const ImageNode& content, const Environment&) {
    start("image");
    key("name"), string(content.name);
    key("resizable"), w_.Bool(content.resizable);
    w_.EndObject();
  }
  void node(const SpacerNode& content, const Environment&) {
    start("spacer");
    key("minLength"), optionalNumber(content.minLength);
    w_.EndObject();
  }
  void node(const EmptyNode&, const Environment&) { start("empty"), w_.EndObject(); }
  void node(const ButtonNode& content, const Environment& env) {
    if (content.textInput) throw ArchiveError("a text field link cannot be archived");
    start("button");
    key("action"), action(content.action);
    child("label", content.label, env);
    w_.EndObject();
  }
  void node(const PaddingNode& content, const Environment& env) {
    start("padding");
    if (content.insets) key("insets"), insets(*content.insets);
    child("child", content.child, env);
    w_.EndObject();
  }
  void node(const FixedFrameNode& content, const Environment& env) {
    start("frame");
    key("width"), optionalNumber(content.width);
    key("height"), optionalNumber(content.height);
    key("alignment"), alignment(content.alignment);
    child("child", content.child, env);
    w_.EndObject();
  }
  void node(const FlexibleFrameNode& content, const Environment& env) {
    const FlexibleFrame& bounds = content.bounds;
    start("flexibleFrame");
    key("bounds");
    w_.StartArray();
    for (const std::optional<double>& bound : {bounds.minWidth, bounds.idealWidth, bounds.maxWidth,
                                               bounds.minHeight, bounds.idealHeight, bounds.maxHeight}) {
      optionalNumber(bound);
    }
    w_.EndArray();
    key("alignment"), alignment(bounds.alignment);
    child("child", content.child, env);
    w_.EndObject();
  }
  void node(const FixedSizeNode& content, const Environment& env) {
    start("fixedSize");
    key("horizontal"), w_.Bool(content.horizontal);
    key("vertical"), w_.Bool(content.vertical);
    child("child", content.child, env);
    w_.EndObject();
  }
  void node(const LayerNode& content, const Environment& env) {
    start("layer");
    key("kind"), w_.Int(number(content.kind));
    key("alignment"), alignment(content.alignment);
    child("child", content.child, env);
    child("content", content.content, env);
    w_.EndObject();
  }
  void node(const EffectNode& content, const Environment& env) {
    start("effect");
    key("kind");
    std::visit([&](const auto& kind) { effect(kind); }, content.kind);
    child("child", content.child, env);
    w_.EndObject();
  }
  void effect(const EffectNode::Opacity& kind) { numbers({0, kind.value}); }
  void effect(const EffectNode::Scale& kind) { numbers({1, kind.x, kind.y, kind.anchor.x, kind.anchor.y}); }
  void effect(const EffectNode::Rotation& kind) {
    numbers({2, kind.angle.radians, kind.anchor.x, kind.anchor.y});
  }
  void effect(const EffectNode::Offset& kind) { numbers({3, kind.x, kind.y}); }
  void effect(const EffectNode::Transform& kind) {
    const AffineTransform& t = kind.transform;
    numbers({4, t.a, t.b, t.c, t.d, t.tx, t.ty});
  }
  void effect(const EffectNode::Geometry& kind) {
    throw ArchiveError("a geometry effect cannot be archived (" + kind.effect->description() + ")");
  }
  void effect(const EffectNode::Clip& kind) {
    w_.StartArray();
    w_.Int(6);
    outline(kind.shape);
    w_.EndArray();
  }
  void effect(const EffectNode::Shadow& kind) {
    w_.StartArray();
    w_.Int(7);
    color(kind.color);
    w_.Double(kind.radius);
    w_.Double(kind.x);
    w_.Double(kind.y);
    w_.EndArray();
  }
  void effect(const EffectNode::ContentShape& kind) {
    w_.StartArray();
    w_.Int(8);
    outline(kind.shape);
    w_.EndArray();
  }
  void effect(const EffectNode::HitTesting& kind) { numbers({9, kind.enabled ? 1.0 : 0.0}); }
  void effect(const EffectNode::Tap& kind) {
    w_.StartArray();
    w_.Int(10);
    action(kind.action);
    w_.EndArray();
  }
  void effect(const EffectNode::Identifier& kind) {
    w_.StartArray();
    w_.Int(11);
    string(kind.value);
    w_.EndArray();
  }
  void effect(const EffectNode::Tag& kind) { numbers({12, double(kind.value)}); }
  void effect(const EffectNode::Priority& kind) { numbers({13, kind.value}); }
  void effect(const EffectNode::SafeArea& kind) { numbers({14, double(number(kind.edges))}); }
  void effect(const EffectNode::Attribute& kind) {
    w_.StartArray();
    w_.Int(15);
    string(kind.name);
    string(kind.value);
    w_.EndArray();
  }
  // [16, kind, text, localized, [arguments], traits, hidden, children, action]
  void effect(const EffectNode::Accessibility& kind) {
    w_.StartArray();
    w_.Int(16);
    w_.Int(number(kind.kind));
    string(kind.text.text);
    w_.Bool(kind.text.localized);
    formatArguments(kind.text.arguments);
    w_.Int(kind.traits.bits());
    w_.Bool(kind.hidden);
    w_.Int(number(kind.children));
    action(kind.action);
    w_.EndArray();
  }
  void formatArguments(const std::vector<FormatArgument>& arguments) {
    w_.StartArray();
    for (const FormatArgument& argument : arguments) {
      if (const auto* integer = std::get_if<long long>(&argument)) {
        w_.Int64(*integer);
      } else {
        string(std::get<std::string>(argument));
      }
    }
    w_.EndArray();
  }
  void node(const GeometryReaderNode& content, const Environment& env) {
    start("geometryReader");
    child("content", content.content(canvas_), env);
    w_.EndObject();
  }
  void node(const ScrollNode& content, const Environment& env) {
    start("scroll");
    key("axis"), w_.Int(number(content.options.axis));
    key("showsIndicators"), w_.Bool(content.options.showsIndicators);
    if (content.options.scrolledTo) key("scrolledTo"), string(*content.options.scrolledTo);
    key("anchor"), unitPoint(content.options.anchor);
    child("content", content.content, env);
    w_.EndObject();
  }
  void node(const SectionNode& content, const Environment& env) {
    start("section");
    child("header", content.header, env);
    std::vector<View> rows;
    for (std::size_t row = 0; row < content.rows.count; ++row) rows.push_back(content.rows.row(row));
    children("rows", rows, env);
    w_.EndObject();
  }
  void node(const ListNode& content, const Environment& env) {
    start("list");
    children("sections", content.sections, env);
    w_.EndObject();
  }
  void node(const NavigationNode& content, const Environment& env) {
    start("navigation");
    child("root", content.root, env);
    w_.EndObject();
  }
  void node(const TabViewNode& content, const Environment& env) {
    start("tabs");
    key("selection"), w_.Int(content.selection);
    children("pages", content.pages, env);
    w_.EndObject();
  }
  void node(const ProgressNode&, const Environment&) { start("progress"), w_.EndObject(); }
  void node(const AlertNode& content, const Environment& env) {
    start("alert");
    key("title"), string(content.title);
    key("isPresented"), w_.Bool(content.isPresented);
    key("buttons");
    w_.StartArray();
    for (const AlertButton& button : content.buttons) {
      w_.StartArray();
      string(button.title);
      w_.Int(number(button.role));
      action(button.action);
      w_.EndArray();
    }
    w_.EndArray();
    key("onDismiss"), action(content.onDismiss);
    child("child", content.child, env);
    w_.EndObject();
  }

  Writer& w_;
  Size canvas_;
};

// ---- Reading ----

class Unarchiver {
 public:
  explicit Unarchiver(std::function<void(const std::string&)> runAction) : runAction_(std::move(runAction)) {}

  View view(const Json& json) const {
    const std::string type = text(member(json, "t"));
    if (type == "env") return environmentChange(json);
    if (type == "stack") {
      StackNode stack{static_cast<Axis>(integer(member(json, "axis"), 1)),
                      alignment(member(json, "alignment")), optionalNumber(member(json, "spacing")),
                      views(member(json, "children"))};
      return make(std::move(stack));
    }
    if (type == "zstack") {
      return make(ZStackNode{alignment(member(json, "alignment")), views(member(json, "children"))});
    }
    if (type == "text") {
      return make(TextNode{text(member(json, "text")), boolean(member(json, "localized")),
                           formatArguments(member(json, "arguments"))});
    }
    if (type == "shape") return shape(json);
    if (type == "image")
      return make(ImageNode{text(member(json, "name")), boolean(member(json, "resizable"))});
    if (type == "spacer") return make(SpacerNode{optionalNumber(member(json, "minLength"))});
    if (type == "empty") return EmptyView();
    if (type == "button")
      return make(ButtonNode{action(member(json, "action")), nullptr, view(member(json, "label"))});
    if (type == "padding") {
      std::optional<EdgeInsets> padding;
      if (json.HasMember("insets")) padding = insets(json["insets"]);
      return make(PaddingNode{padding, view(member(json, "child"))});
    }
    if (type == "frame") {
      return make(FixedFrameNode{optionalNumber(member(json, "width")),
                                 optionalNumber(member(json, "height")), alignment(member(json, "alignment")),
                                 view(member(json, "child"))});
    }
    if (type == "flexibleFrame") return flexibleFrame(json);
    if (type == "fixedSize") {
      return make(FixedSizeNode{boolean(member(json, "horizontal")), boolean(member(json, "vertical")),
                                view(member(json, "child"))});
    }
    if (type == "layer") {
      return make(LayerNode{static_cast<LayerNode::Kind>(integer(member(json, "kind"), 3)),
                            alignment(member(json, "alignment")), view(member(json, "child")),
                            view(member(json, "content"))});
    }
    if (type == "effect") return make(EffectNode{effect(member(json, "kind")), view(member(json, "child"))});
    if (type == "geometryReader") {
      const View content = view(member(json, "content"));
      return GeometryReader([content](Size) { return content; });
    }
    if (type == "scroll") {
      ScrollOptions options{static_cast<Axis>(integer(member(json, "axis"), 1)),
                            boolean(member(json, "showsIndicators")), std::nullopt,
                            unitPoint(member(json, "anchor"))};
      if (json.HasMember("scrolledTo")) options.scrolledTo = text(json["scrolledTo"]);
      return make(ScrollNode{std::move(options), view(member(json, "content"))});
    }
    if (type == "section") return Section(view(member(json, "header")), views(member(json, "rows")));
    if (type == "list") return List(views(member(json, "sections")));
    if (type == "navigation") return make(NavigationNode{view(member(json, "root"))});
    if (type == "tabs") {
      return make(
          TabViewNode{static_cast<int>(integer(member(json, "selection"))), views(member(json, "pages"))});
    }
    if (type == "progress") return make(ProgressNode{});
    if (type == "alert") return alert(json);
    throw ArchiveError("unknown view \"" + type + "\"");
  }

 private:
  template <class T>
  static View make(T content) {
    return makeView(std::make_shared<const Node>(Node{std::move(content)}));
  }

  static const Json& member(const Json& json, const char* name) {
    if (!json.IsObject()) throw ArchiveError("expected an object");
    const auto found = json.FindMember(name);
    if (found == json.MemberEnd()) throw ArchiveError(std::string("missing \"") + name + "\"");
    return found->value;
  }
  static const Json::ConstArray array(const Json& json) {
    if (!json.IsArray()) throw ArchiveError("expected an array");
    return json.GetArray();
  }
  static const Json& at(const Json& json, rapidjson::SizeType index) {
    if (!json.IsArray() || index >= json.Size()) throw ArchiveError("an array is too short");
    return json[index];
  }
  static double number(const Json& json) {
    if (!json.IsNumber()) throw ArchiveError("expected a number");
    return json.GetDouble();
  }
  // A whole number from 0 to max (an enumeration's value), or any int when max is absent.
  static long long integer(const Json& json, std::optional<int> max = std::nullopt) {
    // Written among other numbers of an array, a whole number may come as 3.0.
    const double whole = json.IsNumber() ? json.GetDouble() : 0.5;
    if (!json.IsNumber() || whole != std::floor(whole) || std::abs(whole) > 1e9) {
      throw ArchiveError("expected an integer");
    }
    const int value = static_cast<int>(whole);
    if (max && (value < 0 || value > *max)) throw ArchiveError("a value is out of range");
    return value;
  }
  static bool boolean(const Json& json) {
    if (!json.IsBool()) throw ArchiveError("expected true or false");
    return json.GetBool();
  }
  static std::string text(const Json& json) {
    if (!json.IsString()) throw ArchiveError("expected a string");
    return {json.GetString(), json.GetStringLength()};
  }
  static std::optional<double> optionalNumber(const Json& json) {
    if (json.IsNull()) return std::nullopt;
    return number(json);
  }
  static Alignment alignment(const Json& json) {
    return {static_cast<HorizontalAlignment>(integer(at(json, 0), 2)),
            static_cast<VerticalAlignment>(integer(at(json, 1), 2))};
  }
  static UnitPoint unitPoint(const Json& json) { return {number(at(json, 0)), number(at(json, 1))}; }
  static EdgeInsets insets(const Json& json) {
    return {number(at(json, 0)), number(at(json, 1)), number(at(json, 2)), number(at(json, 3))};
  }
  static ShapeOutline outline(const Json& json) {
    return {static_cast<ShapeKind>(integer(at(json, 0), 4)),
            number(at(json, 1)),
            static_cast<CornerStyle>(integer(at(json, 2), 1)),
            number(at(json, 3)),
            number(at(json, 4)),
            number(at(json, 5))};
  }
  static Color color(const Json& json) {
    return ArchiveAccess::color(
        {static_cast<int>(integer(at(json, 0), 2)), static_cast<int>(integer(at(json, 1), 8)),
         RGBA{number(at(json, 2)), number(at(json, 3)), number(at(json, 4)), number(at(json, 5))},
         text(at(json, 6)), number(at(json, 7))});
  }
  static ShapeStyle style(const Json& json) {
    if (json.IsObject() && json.HasMember("color")) return color(json["color"]);
    if (json.IsObject() && json.HasMember("material")) {
      return static_cast<Material>(integer(json["material"], 4));
    }
    LinearGradient gradient;
    for (const Json& stop : array(member(json, "gradient"))) gradient.colors.push_back(color(stop));
    gradient.startPoint = unitPoint(member(json, "from"));
    gradient.endPoint = unitPoint(member(json, "to"));
    return gradient;
  }
  static Font font(const Json& json) {
    return ArchiveAccess::font({static_cast<int>(integer(at(json, 0))),
                                static_cast<int>(integer(at(json, 1))), number(at(json, 2)),
                                static_cast<int>(integer(at(json, 3), 1))});
  }

  static std::vector<FormatArgument> formatArguments(const Json& json) {
    std::vector<FormatArgument> arguments;
    for (const Json& argument : array(json)) {
      if (argument.IsInt64()) {
        arguments.emplace_back(argument.GetInt64());
      } else {
        arguments.emplace_back(text(argument));
      }
    }
    return arguments;
  }

  Action action(const Json& json) const {
    std::string description = text(json);
    if (!runAction_) return Action(description, nullptr);
    return Action(description, [run = runAction_, description] { run(description); });
  }
  std::vector<View> views(const Json& json) const {
    std::vector<View> result;
    for (const Json& child : array(json)) result.push_back(view(child));
    return result;
  }

  View shape(const Json& json) const {
    ShapeNode shape{outline(member(json, "outline")),
                    static_cast<ShapeNode::Paint>(integer(member(json, "paint"), 2)),
                    std::nullopt,
                    {},
                    boolean(member(json, "isColor"))};
    if (json.HasMember("style")) shape.style = style(json["style"]);
    const Json& stroke = member(json, "stroke");
    shape.stroke.lineWidth = number(at(stroke, 0));
    shape.stroke.lineCap = static_cast<LineCap>(integer(at(stroke, 1), 2));
    shape.stroke.lineJoin = static_cast<LineJoin>(integer(at(stroke, 2), 2));
    shape.stroke.miterLimit = number(at(stroke, 3));
    shape.stroke.dashPhase = number(at(stroke, 4));
    for (rapidjson::SizeType i = 5; i < stroke.Size(); ++i) shape.stroke.dash.push_back(number(stroke[i]));
    return make(std::move(shape));
  }

  View flexibleFrame(const Json& json) const {
    const Json& bounds = member(json, "bounds");
    FlexibleFrame frame{optionalNumber(at(bounds, 0)),       optionalNumber(at(bounds, 1)),
                        optionalNumber(at(bounds, 2)),       optionalNumber(at(bounds, 3)),
                        optionalNumber(at(bounds, 4)),       optionalNumber(at(bounds, 5)),
                        alignment(member(json, "alignment"))};
    return make(FlexibleFrameNode{frame, view(member(json, "child"))});
  }

  EffectNode::Kind effect(const Json& json) const {
    switch (integer(at(json, 0), 16)) {
      case 0:
        return EffectNode::Opacity{number(at(json, 1))};
      case 1:
        return EffectNode::Scale{
            number(at(json, 1)), number(at(json, 2)), {number(at(json, 3)), number(at(json, 4))}};
      case 2:
        return EffectNode::Rotation{Angle{number(at(json, 1))}, {number(at(json, 2)), number(at(json, 3))}};
      case 3:
        return EffectNode::Offset{number(at(json, 1)), number(at(json, 2))};
      case 4:
        return EffectNode::Transform{AffineTransform{number(at(json, 1)), number(at(json, 2)),
                                                     number(at(json, 3)), number(at(json, 4)),
                                                     number(at(json, 5)), number(at(json, 6))}};
      case 6:
        return EffectNode::Clip{outline(at(json, 1))};
      case 7:
        return EffectNode::Shadow{color(at(json, 1)), number(at(json, 2)), number(at(json, 3)),
                                  number(at(json, 4))};
      case 8:
        return EffectNode::ContentShape{outline(at(json, 1))};
      case 9:
        return EffectNode::HitTesting{number(at(json, 1)) != 0};
      case 10:
        return EffectNode::Tap{action(at(json, 1))};
      case 11:
        return EffectNode::Identifier{text(at(json, 1))};
      case 12:
        return EffectNode::Tag{static_cast<int>(integer(at(json, 1)))};
      case 13:
        return EffectNode::Priority{number(at(json, 1))};
      case 14:
        return EffectNode::SafeArea{static_cast<Edge>(integer(at(json, 1), 15))};
      case 15:
        return EffectNode::Attribute{text(at(json, 1)), text(at(json, 2))};
      case 16:
        return accessibility(json);
      default:
        throw ArchiveError("unknown effect");
    }
  }

  EffectNode::Accessibility accessibility(const Json& json) const {
    AccessibilityText label(text(at(json, 2)));
    label.localized = boolean(at(json, 3));
    label.arguments = formatArguments(at(json, 4));
    return {static_cast<EffectNode::Accessibility::Kind>(integer(at(json, 1), 7)),
            std::move(label),
            AccessibilityTraits::fromBits(static_cast<unsigned>(integer(at(json, 5), 0xFFFF))),
            boolean(at(json, 6)),
            static_cast<AccessibilityChildBehavior>(integer(at(json, 7), 2)),
            action(at(json, 8))};
  }

  View alert(const Json& json) const {
    std::vector<AlertButton> buttons;
    for (const Json& button : array(member(json, "buttons"))) {
      buttons.push_back({text(at(button, 0)), static_cast<AlertButton::Role>(integer(at(button, 1), 2)),
                         action(at(button, 2))});
    }
    return make(AlertNode{text(member(json, "title")), boolean(member(json, "isPresented")),
                          std::move(buttons), action(member(json, "onDismiss")),
                          view(member(json, "child"))});
  }

  // The changes as one environment modifier over the child.
  View environmentChange(const Json& json) const {
    const Json& set = member(json, "set");
    if (!set.IsObject()) throw ArchiveError("expected an object");
    std::vector<std::function<void(Environment&)>> changes;
    for (const auto& [name, value] : set.GetObject()) changes.push_back(change(text(name), value));
    return view(member(json, "child")).environment([changes](Environment& environment) {
      for (const auto& apply : changes) apply(environment);
    });
  }

  static std::function<void(Environment&)> change(const std::string& name, const Json& value) {
    if (name == "device") {
      return [v = static_cast<base::DeviceKind>(integer(value, 1))](Environment& e) { e.device = v; };
    }
    if (name == "widgetFamily") {
      std::optional<base::WidgetFamily> family;
      if (!value.IsNull()) family = static_cast<base::WidgetFamily>(integer(value, 7));
      return [family](Environment& e) { e.widgetFamily = family; };
    }
    if (name == "renderingMode") {
      return [v = static_cast<base::WidgetRenderingMode>(integer(value, 2))](Environment& e) {
        e.renderingMode = v;
      };
    }
    if (name == "colorScheme") {
      return [v = static_cast<ColorScheme>(integer(value, 1))](Environment& e) { e.colorScheme = v; };
    }
    if (name == "platformVersion") {
      const PlatformVersion v{static_cast<int>(integer(at(value, 0))),
                              static_cast<int>(integer(at(value, 1)))};
      return [v](Environment& e) { e.platformVersion = v; };
    }
    if (name == "locale") return [v = text(value)](Environment& e) { e.locale = v; };
    if (name == "preferredLanguages") {
      std::vector<std::string> languages;
      for (const Json& language : array(value)) languages.push_back(text(language));
      return [languages](Environment& e) { e.preferredLanguages = languages; };
    }
    if (name == "layoutDirection") {
      return [v = static_cast<LayoutDirection>(integer(value, 1))](Environment& e) { e.layoutDirection = v; };
    }
    if (name == "displayScale") return [v = number(value)](Environment& e) { e.displayScale = v; };
    if (name == "font") return [v = font(value)](Environment& e) { e.font = v; };
    if (name == "fontWeight") {
      std::optional<FontWeight> weight;
      if (!value.IsNull()) weight = static_cast<FontWeight>(integer(value, 8));
      return [weight](Environment& e) { e.fontWeight = weight; };
    }
    if (name == "foregroundStyle") {
      std::optional<ShapeStyle> foreground;
      if (!value.IsNull()) foreground = style(value);
      return [foreground](Environment& e) { e.foregroundStyle = foreground; };
    }
    if (name == "lineLimit") {
      std::optional<int> lines;
      if (!value.IsNull()) lines = static_cast<int>(integer(value));
      return [lines](Environment& e) { e.lineLimit = lines; };
    }
    if (name == "multilineTextAlignment") {
      return [v = static_cast<TextAlignment>(integer(value, 2))](Environment& e) {
        e.multilineTextAlignment = v;
      };
    }
    if (name == "minimumScaleFactor")
      return [v = number(value)](Environment& e) { e.minimumScaleFactor = v; };
    if (name == "strikethrough") {
      Strikethrough v{boolean(member(value, "active")),
                      static_cast<LinePattern>(integer(member(value, "pattern"), 4))};
      if (value.HasMember("color")) v.color = color(value["color"]);
      return [v](Environment& e) { e.strikethrough = v; };
    }
    throw ArchiveError("unknown environment value \"" + name + "\"");
  }

  std::function<void(const std::string&)> runAction_;
};

}  // namespace

base::Result<std::string> archiveView(const View& view, const Environment& environment, Size canvas) {
  rapidjson::StringBuffer buffer;
  Writer writer(buffer);
  try {
    Archiver(writer, canvas).view(view, environment);
  } catch (const ArchiveError& error) {
    return base::Error{error.what()};
  }
  return std::string(buffer.GetString(), buffer.GetSize());
}

base::Result<View> unarchiveView(std::string_view archive,
                                 std::function<void(const std::string&)> runAction) {
  rapidjson::Document document;
  document.Parse<rapidjson::kParseNanAndInfFlag>(archive.data(), archive.size());
  if (document.HasParseError()) {
    return base::Error{"an archived view is no JSON (at byte " + std::to_string(document.GetErrorOffset()) +
                       ")"};
  }
  try {
    return Unarchiver(std::move(runAction)).view(document);
  } catch (const ArchiveError& error) {
    return base::Error{std::string("an archived view: ") + error.what()};
  }
}

}  // namespace pellory::ui
