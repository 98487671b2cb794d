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

class ListLayout;
struct Resolved;
using ResolvedPtr = std::unique_ptr<Resolved>;

// A lazy list's own part of its node: the state it reads and refines, and once placed, the part of it
// that the layout shows (which holds the rows it made until the layout is done).
struct ListContent {
  std::shared_ptr<ListState> state;
  std::unique_ptr<ListLayout> laidOut;
  ~ListContent();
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
  // A List whose rows are made on demand while it has no children; a list made whole (one that has to
  // be as wide or as tall as its content) has its content as its child instead.
  std::unique_ptr<ListContent> list;
};

// Resolves a view; `stackAxis` is the axis of the enclosing stack (for spacers).
ResolvedPtr resolve(const View& view, const EnvPtr& env, std::optional<Axis> stackAxis = std::nullopt);

// The parts of a list, each made when the list needs it: a section's header and its rows as the list
// lays them out (inset, as wide as the list, a row with its list-row background taken out to be drawn
// behind it), and a section's own node, recorded around them.
ResolvedPtr resolveSectionHeader(const SectionNode& section, const EnvPtr& env);
ResolvedPtr resolveSectionRow(const SectionNode& section, std::size_t row, const EnvPtr& env);
ResolvedPtr resolveSectionFrame(const View& section, const EnvPtr& env);
// Makes a lazy list whole: its content, every section and row, becomes its child.
void makeWholeList(Resolved& list);
// The list's own spacing between its rows, sections and headers.
double listRowSpacing();

template <class T>
const T* contentOf(const Resolved& resolved) {
  return resolved.node ? std::get_if<T>(&resolved.node->content) : nullptr;
}

// The stack a node lays out as, if it is one.
std::optional<StackShape> stackShape(const Resolved& resolved);

}  // namespace pellory::ui::detail
