#include "platform/ui/layout_measure.h"

#include <algorithm>
#include <cmath>
#include <numeric>

#include "platform/ui/symbols.h"

namespace pellory::ui::detail {
namespace {

constexpr double kDefaultSpacerLength = 8;
constexpr double kShapeIdealLength = 10;
constexpr double kSpinnerLength = 20;

std::optional<double> mainOf(ProposedSize p, Axis axis) {
  return axis == Axis::Horizontal ? p.width : p.height;
}
std::optional<double> crossOf(ProposedSize p, Axis axis) {
  return axis == Axis::Horizontal ? p.height : p.width;
}

std::optional<double> minus(std::optional<double> length, double amount) {
  if (!length) return std::nullopt;
  return std::max(0.0, *length - amount);
}

double clampTo(double value, std::optional<double> low, std::optional<double> high) {
  if (low) value = std::max(value, *low);
  if (high) value = std::min(value, *high);
  return value;
}

}  // namespace

Axis scrollAxis(const ScrollNode& scroll) {
  return scroll.options.axis;
}
Axis scrollAxis(const ListNode&) {
  return Axis::Vertical;
}

double mainOf(Size size, Axis axis) {
  return axis == Axis::Horizontal ? size.width : size.height;
}
double crossOf(Size size, Axis axis) {
  return axis == Axis::Horizontal ? size.height : size.width;
}
ProposedSize along(Axis axis, std::optional<double> main, std::optional<double> cross) {
  return axis == Axis::Horizontal ? ProposedSize{main, cross} : ProposedSize{cross, main};
}

Size Measurer::sizeThatFits(Resolved& node, ProposedSize proposal) {
  for (const auto& [seen, size] : node.sizes) {
    if (seen == proposal) return size;
  }
  Size size = measure(node, proposal);
  node.sizes.emplace_back(proposal, size);
  return size;
}

TextLayout Measurer::textLayout(const Resolved& node, ProposedSize proposal) {
  const Environment& env = *node.env;
  TextLayoutRequest request;
  request.maxWidth = proposal.width;
  if (proposal.height && std::isfinite(*proposal.height)) request.maxHeight = proposal.height;
  request.lineLimit = env.lineLimit;
  request.minimumScaleFactor = env.minimumScaleFactor;
  return layoutText(text_, node.text, env.font.resolve(env), request);
}

Size Measurer::naturalSymbolSize(const Resolved& node) const {
  const SymbolDrawing* symbol = findSymbol(node.text);
  if (!symbol) return {};
  double fontSize = node.env->font.resolve(*node.env).size;
  return {symbol->emSize.width * fontSize, symbol->emSize.height * fontSize};
}

EdgeInsets Measurer::paddingOf(const Resolved& node) const {
  if (node.addedPadding) return *node.addedPadding;
  return contentOf<PaddingNode>(node)->insets.value_or(EdgeInsets::all(kDefaultPadding));
}

std::optional<double> Measurer::textRowLineHeight(const Resolved& node) const {
  if (contentOf<TextNode>(node)) return text_.metrics(node.env->font.resolve(*node.env)).lineHeight;
  const std::optional<StackShape> shape = stackShape(node);
  // Frames, effects and environment changes around a text keep it a text; padding does not.
  if (!shape) {
    if (node.children.size() != 1 || contentOf<PaddingNode>(node) || node.addedPadding) return std::nullopt;
    if (!contentOf<FlexibleFrameNode>(node) && !contentOf<FixedFrameNode>(node) &&
        !contentOf<EffectNode>(node) && !contentOf<EnvironmentNode>(node) && !contentOf<BodyNode>(node))
      return std::nullopt;
    return textRowLineHeight(*node.children[0]);
  }
  if (shape->axis != Axis::Horizontal) return std::nullopt;
  std::optional<double> tallest;
  for (const auto& child : node.children) {
    if (child->isSpacer) continue;
    const std::optional<double> line = textRowLineHeight(*child);
    if (!line) return std::nullopt;
    tallest = std::max(tallest.value_or(0), *line);
  }
  return tallest;
}

std::vector<double> Measurer::gaps(const Resolved& node, const StackShape& shape) const {
  std::vector<double> result;
  for (std::size_t i = 1; i < node.children.size(); ++i) {
    const Resolved& before = *node.children[i - 1];
    const Resolved& after = *node.children[i];
    double gap = before.isSpacer || after.isSpacer ? 0 : kDefaultSpacing;
    // One line of text under another is spaced by the text: a tenth of the taller line, rounded up.
    if (gap != 0 && shape.axis == Axis::Vertical) {
      const std::optional<double> above = textRowLineHeight(before), below = textRowLineHeight(after);
      if (above && below) gap = std::ceil(0.1 * std::max(*above, *below));
    }
    result.push_back(shape.spacing.value_or(gap));
  }
  return result;
}

std::vector<Size> Measurer::distribute(Resolved& node, const StackShape& shape, ProposedSize proposal,
                                       std::vector<ProposedSize>* offers) {
  Axis axis = shape.axis;
  auto cross = crossOf(proposal, axis);
  auto& children = node.children;
  std::vector<Size> sizes(children.size());
  auto main = mainOf(proposal, axis);
  std::vector<ProposedSize> given(children.size(), along(axis, std::nullopt, cross));
  if (!main) {
    for (std::size_t i = 0; i < children.size(); ++i) sizes[i] = sizeThatFits(*children[i], given[i]);
    if (offers) *offers = std::move(given);
    return sizes;
  }
  auto spacing = gaps(node, shape);
  double remaining = *main - std::accumulate(spacing.begin(), spacing.end(), 0.0);
  std::vector<double> minimum(children.size()), flexibility(children.size());
  std::vector<std::size_t> order(children.size());
  for (std::size_t i = 0; i < children.size(); ++i) {
    minimum[i] = mainOf(sizeThatFits(*children[i], along(axis, 0.0, cross)), axis);
    flexibility[i] = mainOf(sizeThatFits(*children[i], along(axis, kInfinity, cross)), axis) - minimum[i];
    order[i] = i;
  }
  // Higher priorities first; within a priority the least flexible first, so that what is left
  // goes to those that can use it.
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    if (children[a]->priority != children[b]->priority) return children[a]->priority > children[b]->priority;
    return flexibility[a] < flexibility[b];
  });
  for (std::size_t start = 0; start < order.size();) {
    double priority = children[order[start]]->priority;
    std::size_t end = start;
    while (end < order.size() && children[order[end]]->priority == priority) ++end;
    double reservedForLower = 0;
    for (std::size_t k = end; k < order.size(); ++k) reservedForLower += minimum[order[k]];
    double groupRemaining = remaining - reservedForLower;
    for (std::size_t k = start; k < end; ++k) {
      std::size_t i = order[k];
      double offer = std::max(0.0, groupRemaining / static_cast<double>(end - k));
      given[i] = along(axis, offer, cross);
      sizes[i] = sizeThatFits(*children[i], given[i]);
      groupRemaining -= mainOf(sizes[i], axis);
      remaining -= mainOf(sizes[i], axis);
    }
    start = end;
  }
  if (offers) *offers = std::move(given);
  return sizes;
}

Size Measurer::stackSize(Resolved& node, const StackShape& shape, ProposedSize proposal) {
  auto sizes = distribute(node, shape, proposal);
  auto spacing = gaps(node, shape);
  double main = std::accumulate(spacing.begin(), spacing.end(), 0.0);
  double cross = 0;
  for (const auto& size : sizes) {
    main += mainOf(size, shape.axis);
    cross = std::max(cross, crossOf(size, shape.axis));
  }
  return shape.axis == Axis::Horizontal ? Size{main, cross} : Size{cross, main};
}

Size Measurer::paddedSize(Resolved& node, ProposedSize proposal) {
  EdgeInsets in = paddingOf(node);
  Size child = sizeThatFits(*node.children[0], {minus(proposal.width, in.leading + in.trailing),
                                                minus(proposal.height, in.top + in.bottom)});
  double width = child.width + in.leading + in.trailing;
  if (node.fillsWidth && proposal.width && std::isfinite(*proposal.width))
    width = std::max(width, *proposal.width);
  return {width, child.height + in.top + in.bottom};
}

Size Measurer::flexibleFrameSize(Resolved& node, const FlexibleFrame& f, ProposedSize p) {
  ProposedSize childProposal{
      p.width ? std::optional(clampTo(*p.width, f.minWidth, f.maxWidth)) : f.idealWidth,
      p.height ? std::optional(clampTo(*p.height, f.minHeight, f.maxHeight)) : f.idealHeight};
  Size child = sizeThatFits(*node.children[0], childProposal);
  // With a minimum the frame grows to it and shrinks with the offer no further than the child; with
  // a maximum it grows with the offer up to it; with both it takes the clamped offer.
  auto onAxis = [](double result, std::optional<double> proposed, std::optional<double> ideal,
                   std::optional<double> low, std::optional<double> high) {
    double offered = proposed.value_or(ideal.value_or(result));
    if (low) result = std::max(*low, std::min(result, offered));
    if (high) result = std::min(*high, std::max(result, offered));
    return result;
  };
  return {onAxis(child.width, p.width, f.idealWidth, f.minWidth, f.maxWidth),
          onAxis(child.height, p.height, f.idealHeight, f.minHeight, f.maxHeight)};
}

Size Measurer::measure(Resolved& node, ProposedSize p) {
  if (auto shape = stackShape(node)) return stackSize(node, *shape, p);
  if (node.addedPadding) return paddedSize(node, p);
  if (!node.node) return node.children.size() == 1 ? sizeThatFits(*node.children[0], p) : Size{};
  return std::visit(
      [&](const auto& content) -> Size {
        using T = std::decay_t<decltype(content)>;
        if constexpr (std::is_same_v<T, ZStackNode>) {
          Size size;
          for (auto& child : node.children) {
            Size s = sizeThatFits(*child, p);
            size = {std::max(size.width, s.width), std::max(size.height, s.height)};
          }
          return size;
        } else if constexpr (std::is_same_v<T, TextNode>) {
          return textLayout(node, p).size;
        } else if constexpr (std::is_same_v<T, ShapeNode> || std::is_same_v<T, GeometryReaderNode>) {
          return {p.width.value_or(kShapeIdealLength), p.height.value_or(kShapeIdealLength)};
        } else if constexpr (std::is_same_v<T, ImageNode>) {
          Size natural = naturalSymbolSize(node);
          if (!content.resizable || natural == Size{}) return natural;
          return {p.width.value_or(natural.width), p.height.value_or(natural.height)};
        } else if constexpr (std::is_same_v<T, SpacerNode>) {
          double minLength = content.minLength.value_or(kDefaultSpacerLength);
          auto length = [&](std::optional<double> offered) {
            return std::max(minLength, offered.value_or(0));
          };
          if (node.spacerAxis == Axis::Horizontal) return {length(p.width), 0};
          if (node.spacerAxis == Axis::Vertical) return {0, length(p.height)};
          return {length(p.width), length(p.height)};
        } else if constexpr (std::is_same_v<T, EmptyNode>) {
          return {};
        } else if constexpr (std::is_same_v<T, TabViewNode>) {
          if (node.children.empty()) return {p.width.value_or(0), p.height.value_or(0)};
          Size page = sizeThatFits(*node.children[0], p);
          return {p.width.value_or(page.width), p.height.value_or(page.height)};
        } else if constexpr (std::is_same_v<T, PaddingNode>) {
          return paddedSize(node, p);
        } else if constexpr (std::is_same_v<T, FixedFrameNode>) {
          Size child = sizeThatFits(*node.children[0], {content.width ? content.width : p.width,
                                                        content.height ? content.height : p.height});
          return {content.width.value_or(child.width), content.height.value_or(child.height)};
        } else if constexpr (std::is_same_v<T, FlexibleFrameNode>) {
          return flexibleFrameSize(node, content.bounds, p);
        } else if constexpr (std::is_same_v<T, FixedSizeNode>) {
          return sizeThatFits(*node.children[0], {content.horizontal ? std::nullopt : p.width,
                                                  content.vertical ? std::nullopt : p.height});
        } else if constexpr (std::is_same_v<T, ScrollNode> || std::is_same_v<T, ListNode>) {
          if constexpr (std::is_same_v<T, ListNode>) {
            // A list offered its size takes it without making a row; one that has to be as wide or as tall
            // as its content is made whole.
            if (node.children.empty() && p.width && p.height) return {*p.width, *p.height};
            if (node.children.empty()) makeWholeList(node);
          }
          bool vertical = scrollAxis(content) == Axis::Vertical;
          Size child = sizeThatFits(*node.children[0], vertical ? ProposedSize{p.width, std::nullopt}
                                                                : ProposedSize{std::nullopt, p.height});
          return {p.width.value_or(child.width), p.height.value_or(child.height)};
        } else if constexpr (std::is_same_v<T, NavigationNode>) {
          Size child = sizeThatFits(*node.children[0], p);
          return {p.width.value_or(child.width), p.height.value_or(child.height)};
        } else if constexpr (std::is_same_v<T, ProgressNode>) {
          return {kSpinnerLength, kSpinnerLength};
        } else {
          // Buttons, sections, layers and effects take the size of their (first) child.
          return sizeThatFits(*node.children[0], p);
        }
      },
      node.node->content);
}

}  // namespace pellory::ui::detail
