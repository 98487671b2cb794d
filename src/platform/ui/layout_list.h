#pragma once

// What one layout shows of a lazy list. Internal to the view layer.

#include <cstddef>
#include <optional>
#include <vector>

#include "platform/ui/layout_measure.h"
#include "platform/ui/layout_tree.h"

namespace pellory::ui::detail {

// A list's content is a column of slots, a list-row spacing apart: for each section its header and then
// its rows, and each element of the list that is not a section as one slot. The layout of a list works
// out where each slot is and makes only the slots in its window: the visible part of the list and a
// margin of half its height above and below. Every slot from the top down to the window's end gets its
// height as it is (remembered from an earlier layout, or measured now: made, measured and let go), so
// that what shows is where it would be were the whole list laid out; the slots below the window count
// as remembered, or as the average of the rows measured. The list is held between the top and the end of
// its content: where the window reaches the end, every slot above it has been measured.
class ListLayout {
 public:
  struct Slot {
    std::size_t element = 0;           // the list's element: a section, or a view in the list itself
    std::optional<std::size_t> row{};  // a section's row; absent: its header, or the element itself
    double top = 0;                    // from the top of the content
    double height = 0;                 // as measured, remembered or estimated
    ResolvedPtr made{};                // made: the slot is in the window
    bool isSectionSlot = false;        // a section's header or row
  };

  // `list` is a lazy list's node, shown `width` points wide and `height` tall (which may be infinite:
  // then every slot is in the window). Reads and refines the list's state.
  ListLayout(Resolved& list, double width, double height, Measurer& measurer);

  double offset() const { return offset_; }
  double contentHeight() const { return contentHeight_; }
  std::vector<Slot>& slots() { return slots_; }
  // The rows (a section's rows and the views in the list itself, not the headers) in all, the first
  // made and how many are made.
  std::size_t rowCount() const { return rowCount_; }
  std::size_t firstRowMade() const { return firstRowMade_; }
  std::size_t rowsMade() const { return rowsMade_; }

 private:
  ResolvedPtr make(const Slot& slot) const;
  std::string identity(const Slot& slot) const;
  double measure(Slot& slot);

  Resolved& list_;
  ListState& state_;
  double width_;
  Measurer& measurer_;
  std::vector<Slot> slots_;
  double offset_ = 0;
  double contentHeight_ = 0;
  std::size_t rowCount_ = 0;
  std::size_t firstRowMade_ = 0;
  std::size_t rowsMade_ = 0;
};

}  // namespace pellory::ui::detail
