#include "platform/ui/accessibility_elements.h"

#include <algorithm>
#include <optional>

#include "platform/ui/hit_test.h"

namespace pellory::ui {
namespace {

constexpr AccessibilityTrait kModal = AccessibilityTrait::modal;

// A node's elements, in reading order, and the box they take together.
struct Block {
  Rect frame;
  std::vector<AccessibilityElement> elements;
};

Rect unite(Rect a, Rect b) {
  const double x = std::min(a.x, b.x), y = std::min(a.y, b.y);
  return {x, y, std::max(a.maxX(), b.maxX()) - x, std::max(a.maxY(), b.maxY()) - y};
}

// Top to bottom; blocks whose middle lies beside the first of a line (within its height) read with it,
// leading to trailing.
void sortInReadingOrder(std::vector<Block>& blocks, LayoutDirection direction) {
  std::stable_sort(blocks.begin(), blocks.end(),
                   [](const Block& a, const Block& b) { return a.frame.minY() < b.frame.minY(); });
  const bool rightToLeft = direction == LayoutDirection::RightToLeft;
  for (std::size_t first = 0; first < blocks.size();) {
    const Rect line = blocks[first].frame;
    std::size_t end = first + 1;
    while (end < blocks.size() &&
           (blocks[end].frame.midY() < line.maxY() || blocks[end].frame.minY() == line.minY())) {
      ++end;
    }
    std::stable_sort(blocks.begin() + static_cast<std::ptrdiff_t>(first),
                     blocks.begin() + static_cast<std::ptrdiff_t>(end), [&](const Block& a, const Block& b) {
                       return rightToLeft ? a.frame.maxX() > b.frame.maxX() : a.frame.minX() < b.frame.minX();
                     });
    first = end;
  }
}

std::string joined(const std::vector<AccessibilityElement>& parts,
                   std::string AccessibilityElement::*member) {
  std::string out;
  for (const AccessibilityElement& part : parts) {
    const std::string& text = part.*member;
    if (text.empty()) continue;
    out += (out.empty() ? "" : ", ") + text;
  }
  return out;
}

class Reader {
 public:
  explicit Reader(const LayoutRecord& record) : record_(record), children_(record.nodes.size()) {
    for (std::size_t i = 1; i < record.nodes.size(); ++i) {
      const int parent = record.nodes[i].parent;
      if (parent >= 0) children_[static_cast<std::size_t>(parent)].push_back(static_cast<int>(i));
    }
  }

  std::vector<AccessibilityElement> read() {
    if (record_.nodes.empty()) return {};
    return collect(frontModal().value_or(0), {}).elements;
  }

 private:
  enum class Mode { container, leaf, ignore, combine, button };

  const LayoutNode& node(int index) const { return record_.nodes[static_cast<std::size_t>(index)]; }

  static bool readable(const LayoutNode& node) { return !node.accessibility.hidden && node.opacity > 0; }

  // The last modal container laid out is the one in front.
  std::optional<int> frontModal() const {
    for (std::size_t i = record_.nodes.size(); i-- > 0;) {
      const LayoutNode& candidate = record_.nodes[i];
      if (candidate.accessibility.addedTraits.contains(kModal) && readable(candidate))
        return static_cast<int>(i);
    }
    return std::nullopt;
  }

  static bool isButton(const LayoutNode& node) {
    return node.role == "Button" || node.role == "TextFieldLink";
  }

  Mode modeOf(const LayoutNode& node) const {
    const AccessibilityProperties& own = node.accessibility;
    if (own.children) {
      switch (*own.children) {
        case AccessibilityChildBehavior::ignore:
          return Mode::ignore;
        case AccessibilityChildBehavior::combine:
          return Mode::combine;
        case AccessibilityChildBehavior::contain:
          return Mode::container;
      }
    }
    if (isButton(node)) return Mode::button;
    if (own.label || own.value || own.hint) return Mode::combine;
    if (node.role == "Text" || node.role == "Image" || node.role == "ProgressView") return Mode::leaf;
    return Mode::container;
  }

  // What a node says of itself before its modifiers: a text its string, a symbol its name.
  std::pair<std::string, AccessibilityTraits> defaults(const LayoutNode& node) const {
    if (node.role == "Text") return {node.text, AccessibilityTrait::staticText};
    if (node.role == "Image") {
      const std::optional<std::string> name = spokenSymbolName(node.text);
      if (!name) return {};
      return {record_.environment.localized(*name), AccessibilityTrait::image};
    }
    if (node.role == "ProgressView") {
      return {record_.environment.localized("In progress"), AccessibilityTrait::updatesFrequently};
    }
    if (isButton(node)) return {"", AccessibilityTrait::button};
    return {};
  }

  // The node's visible box; absent when it is wholly clipped away.
  static std::optional<Rect> visibleFrame(const LayoutNode& node) {
    Rect frame = node.transform.isIdentity() ? node.frame : boundingBox(node.frame, node.transform);
    if (!node.clip) return frame;
    frame = intersection(frame, *node.clip);
    if (frame.width <= 0 || frame.height <= 0) return std::nullopt;
    return frame;
  }

  Block collect(int index, AccessibilityTraits inherited) {
    const LayoutNode& at = node(index);
    if (!readable(at)) return {};
    const Mode mode = modeOf(at);
    if (mode == Mode::container) {
      return inside(index, inherited | at.accessibility.addedTraits.without(kModal));
    }
    std::optional<AccessibilityElement> element = elementOf(index, mode, inherited);
    if (!element) return {};
    const Rect frame = element->frame;
    return {frame, {std::move(*element)}};
  }

  // The elements inside a node, its children's blocks kept together, in reading order.
  Block inside(int index, AccessibilityTraits inherited) {
    std::vector<Block> blocks;
    for (const int child : children_[static_cast<std::size_t>(index)]) {
      Block block = collect(child, inherited);
      if (!block.elements.empty()) blocks.push_back(std::move(block));
    }
    sortInReadingOrder(blocks, record_.environment.layoutDirection);
    Block out;
    for (Block& block : blocks) {
      out.frame = out.elements.empty() ? block.frame : unite(out.frame, block.frame);
      for (AccessibilityElement& element : block.elements) out.elements.push_back(std::move(element));
    }
    return out;
  }

  std::optional<AccessibilityElement> elementOf(int index, Mode mode, AccessibilityTraits inherited) {
    const LayoutNode& at = node(index);
    const std::optional<Rect> frame = visibleFrame(at);
    if (!frame) return std::nullopt;
    const AccessibilityProperties& own = at.accessibility;
    auto [label, traits] = defaults(at);
    const bool merges = mode == Mode::combine || mode == Mode::button;
    const std::vector<AccessibilityElement> parts =
        merges ? inside(index, {}).elements : std::vector<AccessibilityElement>{};

    AccessibilityElement element;
    element.node = index;
    element.frame = *frame;
    element.label = own.label.value_or(label.empty() ? joined(parts, &AccessibilityElement::label) : label);
    element.value = own.value.value_or(joined(parts, &AccessibilityElement::value));
    if (own.hint) {
      element.hint = *own.hint;
    } else if (const auto hinted =
                   std::find_if(parts.begin(), parts.end(),
                                [](const AccessibilityElement& part) { return !part.hint.empty(); });
               hinted != parts.end()) {
      element.hint = hinted->hint;
    }
    for (const AccessibilityElement& part : parts) traits = traits | part.traits;
    traits = (traits | inherited | own.addedTraits).without(own.removedTraits);
    // A button's words are not static text, nor is a symbol on it an image of its own.
    if (traits.contains(AccessibilityTrait::button)) {
      traits = traits.without(AccessibilityTrait::staticText | AccessibilityTrait::image);
    }
    element.traits = traits;

    // Only what a tap reaches can be run; the buttons inside a combined element join its actions.
    const bool runs = at.hitTestable && (at.action.perform || !at.action.description.empty() || at.textInput);
    if (runs) element.actions.push_back(at.action.description);
    if (mode == Mode::combine) {
      for (const AccessibilityElement& part : parts) {
        for (const std::string& action : part.actions) {
          if (std::find(element.actions.begin(), element.actions.end(), action) == element.actions.end())
            element.actions.push_back(action);
        }
      }
    }
    for (const AccessibilityCustomAction& custom : own.actions) element.actions.push_back(custom.name);

    if (element.label.empty() && element.value.empty() && element.actions.empty()) return std::nullopt;
    return element;
  }

  const LayoutRecord& record_;
  std::vector<std::vector<int>> children_;
};

std::string quoted(const std::string& text) {
  return "\"" + text + "\"";
}

}  // namespace

std::vector<AccessibilityElement> accessibilityElements(const LayoutRecord& record) {
  return Reader(record).read();
}

bool activate(const LayoutRecord& record, const AccessibilityElement& element) {
  if (element.actions.empty()) return false;
  const std::optional<HitTestResult> hit = hitTest(record, {element.frame.midX(), element.frame.midY()});
  if (!hit || hit->handler < 0) return false;
  const LayoutNode& handler = record.nodes[static_cast<std::size_t>(hit->handler)];
  if (handler.action.description != element.actions.front()) return false;
  handler.action();
  return true;
}

std::string dumpAccessibility(const std::vector<AccessibilityElement>& elements,
                              const AccessibilityDumpOptions& options) {
  std::string out;
  for (const AccessibilityElement& element : elements) {
    out += quoted(element.label);
    const std::vector<std::string> traits = element.traits.names();
    if (!traits.empty()) {
      out += " traits=";
      for (std::size_t i = 0; i < traits.size(); ++i) out += (i == 0 ? "" : ",") + traits[i];
    }
    if (!element.value.empty()) out += " value=" + quoted(element.value);
    if (!element.hint.empty()) out += " hint=" + quoted(element.hint);
    if (!element.actions.empty()) {
      std::string actions;
      for (const std::string& action : element.actions) actions += (actions.empty() ? "" : "; ") + action;
      out += " actions=" + quoted(actions);
    }
    if (options.frames) out += " " + formatRect(element.frame);
    out += "\n";
  }
  return out;
}

}  // namespace pellory::ui
