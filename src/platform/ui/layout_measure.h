#pragma once

// Sizing by the platform's rules: a proposal goes down, a size comes up. Internal to the view layer.

#include <vector>

#include "platform/ui/layout_tree.h"
#include "platform/ui/text_measurer.h"

namespace pellory::ui::detail {

inline constexpr double kDefaultSpacing = 8;
inline constexpr double kDefaultPadding = 16;

double mainOf(Size size, Axis axis);
double crossOf(Size size, Axis axis);
// The axis a scrolling container scrolls along (lists scroll vertically).
Axis scrollAxis(const ScrollNode& scroll);
Axis scrollAxis(const ListNode& list);
ProposedSize along(Axis axis, std::optional<double> main, std::optional<double> cross);

// Measures resolved nodes, remembering each node's size per proposal (stacks ask their children
// several times). One layout pass; one thread.
class Measurer {
 public:
  explicit Measurer(TextMeasurer& text) : text_(text) {}

  Size sizeThatFits(Resolved& node, ProposedSize proposal);
  // The sizes a stack gives its children for a proposal (the least flexible served first).
  // `offers` receives the proposal each child was given.
  std::vector<Size> distribute(Resolved& node, const StackShape& shape, ProposedSize proposal,
                               std::vector<ProposedSize>* offers = nullptr);
  // The gaps between a stack's children: the stack's spacing, or the platform's default (none next
  // to a spacer, a tenth of the taller line between two rows of text, else 8).
  std::vector<double> gaps(const Resolved& node, const StackShape& shape) const;
  TextLayout textLayout(const Resolved& node, ProposedSize proposal);
  EdgeInsets paddingOf(const Resolved& node) const;
  Size naturalSymbolSize(const Resolved& node) const;

 private:
  Size measure(Resolved& node, ProposedSize proposal);
  Size stackSize(Resolved& node, const StackShape& shape, ProposedSize proposal);
  Size paddedSize(Resolved& node, ProposedSize proposal);
  Size flexibleFrameSize(Resolved& node, const FlexibleFrame& bounds, ProposedSize proposal);
  // The line height of a row that shows only text (a text, or a horizontal stack of texts and
  // spacers); absent for anything else.
  std::optional<double> textRowLineHeight(const Resolved& node) const;

  TextMeasurer& text_;
};

}  // namespace pellory::ui::detail
