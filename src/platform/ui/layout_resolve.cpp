#include "platform/ui/layout_list.h"
#include "platform/ui/layout_tree.h"

namespace pellory::ui::detail {
namespace {

// A plain list: rows sit apart by this much and are inset from the list's edges.
constexpr double kListRowSpacing = 4;
constexpr EdgeInsets kListRowInsets{6, 8, 6, 8};

ResolvedPtr make(const View* view, EnvPtr env, std::string role = {}) {
  auto resolved = std::make_unique<Resolved>();
  if (view) {
    resolved->view = *view;
    resolved->node = view->node();
  }
  resolved->env = std::move(env);
  resolved->role = std::move(role);
  return resolved;
}

// Unary wrappers keep what their child tells a stack: priority, spacer-ness and tag.
ResolvedPtr unary(const View* node, const EnvPtr& env, const View& child, std::optional<Axis> axis,
                  std::string role = {}) {
  auto resolved = make(node, env, std::move(role));
  resolved->children.push_back(resolve(child, env, axis));
  const Resolved& inner = *resolved->children.front();
  resolved->priority = inner.priority;
  resolved->isSpacer = inner.isSpacer;
  resolved->tag = inner.tag;
  return resolved;
}

ResolvedPtr addedStack(const EnvPtr& env, std::vector<ResolvedPtr> children) {
  auto resolved = make(nullptr, env);
  resolved->addedStack = StackShape{Axis::Vertical, Alignment::topLeading(), kListRowSpacing};
  resolved->children = std::move(children);
  return resolved;
}

// A list row (or section header): inset, and as wide as the list.
ResolvedPtr addedPadding(const EnvPtr& env, EdgeInsets insets, ResolvedPtr child) {
  auto resolved = make(nullptr, env);
  resolved->addedPadding = insets;
  resolved->fillsWidth = true;
  resolved->children.push_back(std::move(child));
  return resolved;
}

// The list-row background declared on a row, taken out of the row so the list can draw it behind
// the whole inset row.
ResolvedPtr takeRowBackground(Resolved& row) {
  for (Resolved* current = &row; current;) {
    const auto* layer = contentOf<LayerNode>(*current);
    if (layer && layer->kind == LayerNode::Kind::ListRowBackground && current->children.size() == 2) {
      auto background = std::move(current->children[1]);
      current->children.pop_back();
      return background;
    }
    current = current->children.size() == 1 ? current->children.front().get() : nullptr;
  }
  return nullptr;
}

// The navigation title declared on a page's root, looking through its wrappers.
std::optional<std::string> navigationTitle(const Resolved& root) {
  for (const Resolved* current = &root; current;) {
    if (const auto* effect = contentOf<EffectNode>(*current)) {
      const auto* attribute = std::get_if<EffectNode::Attribute>(&effect->kind);
      if (attribute && attribute->name == "navigationTitle") return attribute->value;
    }
    current = current->children.empty() ? nullptr : current->children.front().get();
  }
  return std::nullopt;
}

// What an alert shows: the title over a column of wide buttons, on a dimmed canvas — on the watch an
// opaque one, as the watch draws an alert full screen with nothing of the page showing through.
View alertPanel(const AlertNode& alert) {
  std::vector<View> rows{LocalizedText(alert.title)
                             .font(Font::headline())
                             .multilineTextAlignment(TextAlignment::Center)
                             .accessibilityAddTraits(AccessibilityTrait::header)
                             .padding(Edge::Bottom, 4)};
  for (const auto& button : alert.buttons) {
    Action run("alert " + button.title, [action = button.action, dismiss = alert.onDismiss] {
      action();
      dismiss();
    });
    bool cancel = button.role == AlertButton::Role::Cancel;
    Color color = button.role == AlertButton::Role::Destructive ? Color::red() : Color::primary();
    rows.push_back(Button(run, LocalizedText(button.title)
                                   .font(cancel ? Font::headline() : Font::body())
                                   .foregroundStyle(color)
                                   .frame({.maxWidth = kInfinity})
                                   .padding(Edge::Vertical, 10)
                                   .background(Capsule().fill(Color::gray().opacity(0.25)))));
  }
  View column = VStack(rows, {.spacing = 8}).padding(16);
  return EnvironmentReader([column](const Environment& environment) {
    bool dark = environment.colorScheme == ColorScheme::Dark;
    bool fullScreen = environment.device == base::DeviceKind::Watch;
    Color veil =
        dark ? Color::black().opacity(fullScreen ? 1 : 0.9) : Color::white().opacity(fullScreen ? 1 : 0.92);
    // While it is shown, only the alert is read.
    return ZStack({veil, column}).accessibilityAddTraits(AccessibilityTrait::modal);
  });
}

// The tag of a view when it can be read without evaluating a body: on the view itself or on a wrapper
// that passes its child's tag on, the outermost first; nothing when a body would have to say.
std::optional<int> visibleTag(const View& view) {
  for (const Node* node = view.node(); node;) {
    if (const auto* effect = std::get_if<EffectNode>(&node->content)) {
      if (const auto* tag = std::get_if<EffectNode::Tag>(&effect->kind)) return tag->value;
      node = effect->child.node();
    } else if (const auto* environment = std::get_if<EnvironmentNode>(&node->content)) {
      node = environment->child.node();
    } else if (const auto* layer = std::get_if<LayerNode>(&node->content)) {
      node = layer->child.node();
    } else if (const auto* alert = std::get_if<AlertNode>(&node->content)) {
      node = alert->child.node();
    } else {
      return std::nullopt;
    }
  }
  return std::nullopt;
}

std::string textOf(const TextNode& text, const Environment& env) {
  return text.localized ? localizedString(text.text, text.arguments, env) : text.text;
}

}  // namespace

ResolvedPtr resolveSectionHeader(const SectionNode& section, const EnvPtr& env) {
  return addedPadding(env, {0, kListRowInsets.leading, 0, kListRowInsets.trailing},
                      resolve(section.header, env));
}

ResolvedPtr resolveSectionRow(const SectionNode& section, std::size_t row, const EnvPtr& env) {
  auto padded = addedPadding(env, kListRowInsets, resolve(section.rows.row(row), env));
  padded->rowBackground = takeRowBackground(*padded->children.front());
  return padded;
}

ResolvedPtr resolveSectionFrame(const View& section, const EnvPtr& env) {
  return make(&section, env, "Section");
}

void makeWholeList(Resolved& list) {
  std::vector<ResolvedPtr> sections;
  for (const auto& section : std::get<ListNode>(list.node->content).sections)
    sections.push_back(resolve(section, list.env));
  list.children.push_back(addedStack(list.env, std::move(sections)));
}

double listRowSpacing() {
  return kListRowSpacing;
}

std::optional<StackShape> stackShape(const Resolved& resolved) {
  if (const auto* stack = contentOf<StackNode>(resolved)) {
    return StackShape{stack->axis, stack->alignment, stack->spacing};
  }
  return resolved.addedStack;
}

ResolvedPtr resolve(const View& view, const EnvPtr& env, std::optional<Axis> stackAxis) {
  const View* node = &view;
  return std::visit(
      [&](const auto& content) -> ResolvedPtr {
        using T = std::decay_t<decltype(content)>;
        if constexpr (std::is_same_v<T, BodyNode>) {
          return resolve(content.body(*env), env, stackAxis);
        } else if constexpr (std::is_same_v<T, EnvironmentNode>) {
          auto changed = std::make_shared<Environment>(*env);
          content.change(*changed);
          return resolve(content.child, changed, stackAxis);
        } else if constexpr (std::is_same_v<T, StackNode>) {
          auto resolved = make(node, env, content.axis == Axis::Vertical ? "VStack" : "HStack");
          for (const auto& child : content.children)
            resolved->children.push_back(resolve(child, env, content.axis));
          return resolved;
        } else if constexpr (std::is_same_v<T, ZStackNode>) {
          auto resolved = make(node, env, "ZStack");
          for (const auto& child : content.children) resolved->children.push_back(resolve(child, env));
          return resolved;
        } else if constexpr (std::is_same_v<T, TextNode>) {
          auto resolved = make(node, env, "Text");
          resolved->text = textOf(content, *env);
          return resolved;
        } else if constexpr (std::is_same_v<T, ShapeNode>) {
          return make(node, env, content.isColor ? "Color" : content.shape.description());
        } else if constexpr (std::is_same_v<T, ImageNode>) {
          auto resolved = make(node, env, "Image");
          resolved->text = content.name;
          return resolved;
        } else if constexpr (std::is_same_v<T, SpacerNode>) {
          auto resolved = make(node, env, "Spacer");
          resolved->spacerAxis = stackAxis;
          resolved->isSpacer = true;
          return resolved;
        } else if constexpr (std::is_same_v<T, EmptyNode>) {
          return make(node, env);
        } else if constexpr (std::is_same_v<T, ButtonNode>) {
          return unary(node, env, content.label, std::nullopt,
                       content.textInput ? "TextFieldLink" : "Button");
        } else if constexpr (std::is_same_v<T, LayerNode>) {
          auto resolved = unary(node, env, content.child, stackAxis);
          resolved->children.push_back(resolve(content.content, env));
          return resolved;
        } else if constexpr (std::is_same_v<T, EffectNode>) {
          auto resolved = unary(node, env, content.child, stackAxis);
          if (const auto* priority = std::get_if<EffectNode::Priority>(&content.kind)) {
            resolved->priority = priority->value;
          }
          if (const auto* tag = std::get_if<EffectNode::Tag>(&content.kind)) resolved->tag = tag->value;
          return resolved;
        } else if constexpr (std::is_same_v<T, PaddingNode> || std::is_same_v<T, FixedFrameNode> ||
                             std::is_same_v<T, FlexibleFrameNode> || std::is_same_v<T, FixedSizeNode>) {
          return unary(node, env, content.child, std::nullopt);
        } else if constexpr (std::is_same_v<T, GeometryReaderNode>) {
          return make(node, env, "GeometryReader");
        } else if constexpr (std::is_same_v<T, ScrollNode>) {
          return unary(node, env, content.content, content.options.axis, "ScrollView");
        } else if constexpr (std::is_same_v<T, SectionNode>) {
          // A section made whole: one outside a lazy list, or in a list made whole.
          std::vector<ResolvedPtr> rows;
          rows.push_back(resolveSectionHeader(content, env));
          for (std::size_t row = 0; row < content.rows.count; ++row)
            rows.push_back(resolveSectionRow(content, row, env));
          auto resolved = resolveSectionFrame(*node, env);
          resolved->children.push_back(addedStack(env, std::move(rows)));
          return resolved;
        } else if constexpr (std::is_same_v<T, ListNode>) {
          // The rows are made when the list is laid out, and only those it shows.
          auto resolved = make(node, env, "List");
          resolved->list = std::make_unique<ListContent>();
          resolved->list->state = content.state ? content.state : std::make_shared<ListState>();
          return resolved;
        } else if constexpr (std::is_same_v<T, NavigationNode>) {
          auto resolved = unary(node, env, content.root, std::nullopt, "NavigationStack");
          if (auto title = navigationTitle(*resolved->children.front())) {
            auto titleText = resolve(Text(*title)
                                         .font(Font::system(15, FontWeight::Semibold))
                                         .accessibilityAddTraits(AccessibilityTrait::header)
                                         .padding(Edge::Horizontal, 8),
                                     env);
            std::vector<ResolvedPtr> column;
            column.push_back(std::move(titleText));
            column.push_back(std::move(resolved->children.front()));
            resolved->children.clear();
            auto stack = addedStack(env, std::move(column));
            stack->addedStack->spacing = 2;
            resolved->children.push_back(std::move(stack));
          }
          return resolved;
        } else if constexpr (std::is_same_v<T, TabViewNode>) {
          // Only the selected page is made and laid out; the others are off screen. A page whose tag
          // shows without making it (a tag on the page or on what wraps it) is not made to read it.
          auto resolved = make(node, env, "TabView");
          for (std::size_t i = 0; i < content.pages.size(); ++i) {
            if (const std::optional<int> tag = visibleTag(content.pages[i]); tag && *tag != content.selection)
              continue;
            auto resolvedPage = resolve(content.pages[i], env);
            if (resolvedPage->tag == content.selection) {
              resolved->children.push_back(std::move(resolvedPage));
              resolved->selectedPage = i;
              break;
            }
          }
          return resolved;
        } else if constexpr (std::is_same_v<T, AlertNode>) {
          auto resolved = unary(node, env, content.child, stackAxis);
          if (content.isPresented) {
            auto panel = make(nullptr, env, "Alert");
            panel->children.push_back(resolve(alertPanel(content), env));
            resolved->children.push_back(std::move(panel));
          }
          return resolved;
        } else {
          static_assert(std::is_same_v<T, ProgressNode>);
          return make(node, env, "ProgressView");
        }
      },
      view.node()->content);
}

}  // namespace pellory::ui::detail
