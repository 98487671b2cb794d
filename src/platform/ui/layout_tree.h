#pragma once

// The tree layout works on: views with their environment applied and their bodies evaluated.
// Internal to the view layer.

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/ui/environment.h"
#include "platform/ui/geometry.h"
#include "platform/ui/view.h"
#include "platform/ui/view_node.h"

namespace pellory::ui::detail {

using EnvPtr = std::shared_ptr<const Environment>;

struct StackShape {
  Axis axis = Axis::Vertical;
  Alignment alignment;
  std::optional<double> spacing;
};

struct Resolved {
  View view;                   // keeps the node alive (bodies return fresh views)
  const Node* node = nullptr;  // the view node it came from; absent for structure that layout adds
  EnvPtr env;
  std::string role;  // recorded in the layout record under this role; empty: pure layout
  std::vector<std::unique_ptr<Resolved>> children;
  std::string text;                         // Text: the final text; Image: the symbol name
  std::optional<Axis> spacerAxis;           // Spacer: the enclosing stack's axis
  std::optional<StackShape> addedStack;     // a stack added by layout (lists, sections)
  std::optional<EdgeInsets> addedPadding;   // padding added by layout (list rows)
  bool fillsWidth = false;                  // a list row: as wide as the list
  std::unique_ptr<Resolved> rowBackground;  // a list row's background
  double priority = 0;
  bool isSpacer = false;
  std::optional<int> tag;
  std::size_t selectedPage = 0;                      // TabView: the position of the shown page
  std::vector<std::pair<ProposedSize, Size>> sizes;  // measured sizes by proposal
};
using ResolvedPtr = std::unique_ptr<Resolved>;

// Resolves a view; `stackAxis` is the axis of the enclosing stack (for spacers).
ResolvedPtr resolve(const View& view, const EnvPtr& env, std::optional<Axis> stackAxis = std::nullopt);

template <class T>
const T* contentOf(const Resolved& resolved) {
  return resolved.node ? std::get_if<T>(&resolved.node->content) : nullptr;
}

// The stack a node lays out as, if it is one.
std::optional<StackShape> stackShape(const Resolved& resolved);

}  // namespace pellory::ui::detail
