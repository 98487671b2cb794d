#include "platform/ui/layout_list.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace pellory::ui::detail {
namespace {

// What a row counts as before any row of the list has been measured.
constexpr double kFirstEstimate = 44;

const SectionNode* sectionOf(const View& element) {
  return std::get_if<SectionNode>(&element.node()->content);
}

}  // namespace

ListContent::~ListContent() = default;

ListLayout::ListLayout(Resolved& list, double width, double height, Measurer& measurer)
    : list_(list), state_(*list.list->state), width_(width), measurer_(measurer) {
  const std::vector<View>& elements = std::get<ListNode>(list.node->content).sections;
  for (std::size_t element = 0; element < elements.size(); ++element) {
    if (const SectionNode* section = sectionOf(elements[element])) {
      slots_.push_back({.element = element, .isSectionSlot = true});
      for (std::size_t row = 0; row < section->rows.count; ++row)
        slots_.push_back({.element = element, .row = row, .isSectionSlot = true});
    } else {
      slots_.push_back({.element = element});
    }
  }
  // Heights measured at another width say nothing about this one.
  if (state_.width_ != width) {
    state_.heights_.clear();
    state_.width_ = width;
  }
  const double spacing = listRowSpacing();
  const double margin = height / 2;
  const double wanted = state_.offset_;
  const auto remembered = [&](const Slot& slot) -> std::optional<double> {
    const auto found = state_.heights_.find({slot.element, identity(slot)});
    if (found == state_.heights_.end()) return std::nullopt;
    return found->second;
  };

  // From the top down to the end of the window the list would show at the offset asked for: each slot
  // as tall as it is.
  double top = 0;
  std::size_t exact = 0;  // slots before this one have their heights as they are
  for (; exact < slots_.size(); ++exact) {
    Slot& slot = slots_[exact];
    if (top > wanted + height + margin) break;
    slot.top = top;
    const std::optional<double> known = remembered(slot);
    if (known && top + *known < wanted - margin) {
      slot.height = *known;
    } else {
      slot.height = measure(slot);
      // Above the window: measured, and let go at once.
      if (top + slot.height < wanted - margin) slot.made.reset();
    }
    top += slot.height + spacing;
  }
  const double end = slots_.empty() ? 0 : top - spacing;
  // A window reaching past the end of the content is held at the end.
  offset_ = exact == slots_.size() ? std::clamp(wanted, 0.0, std::max(0.0, end - height)) : wanted;
  const double windowTop = offset_ - margin;
  const double windowBottom = offset_ + height + margin;
  for (std::size_t i = 0; i < exact; ++i) {
    Slot& slot = slots_[i];
    const bool inWindow = slot.top < windowBottom && slot.top + slot.height > windowTop;
    if (!inWindow) {
      slot.made.reset();
    } else if (!slot.made) {
      slot.made = make(slot);
    }
  }

  // Below the window: as remembered, or as the rows measured are on average.
  double measuredRows = 0;
  std::size_t rowsMeasured = 0;
  for (const auto& [key, measured] : state_.heights_) {
    if (key.second.empty()) continue;  // a header
    measuredRows += measured;
    ++rowsMeasured;
  }
  const double estimate =
      rowsMeasured == 0 ? kFirstEstimate : measuredRows / static_cast<double>(rowsMeasured);
  for (std::size_t i = exact; i < slots_.size(); ++i) {
    Slot& slot = slots_[i];
    slot.top = top;
    slot.height = remembered(slot).value_or(estimate);
    top += slot.height + spacing;
  }
  contentHeight_ = slots_.empty() ? 0 : top - spacing;
  state_.offset_ = offset_;

  std::size_t row = 0;
  bool anyMade = false;
  for (const Slot& slot : slots_) {
    if (slot.isSectionSlot && !slot.row) continue;  // a header is not a row
    if (slot.made) {
      if (!anyMade) firstRowMade_ = row;
      anyMade = true;
      ++rowsMade_;
    }
    ++row;
  }
  rowCount_ = row;
}

std::string ListLayout::identity(const Slot& slot) const {
  if (!slot.isSectionSlot) return "element";
  if (!slot.row) return "";
  const auto& section =
      std::get<SectionNode>(std::get<ListNode>(list_.node->content).sections[slot.element].node()->content);
  return "row " + (section.rows.id ? section.rows.id(*slot.row) : std::to_string(*slot.row));
}

ResolvedPtr ListLayout::make(const Slot& slot) const {
  const View& element = std::get<ListNode>(list_.node->content).sections[slot.element];
  if (!slot.isSectionSlot) return resolve(element, list_.env);
  const SectionNode& section = *sectionOf(element);
  return slot.row ? resolveSectionRow(section, *slot.row, list_.env)
                  : resolveSectionHeader(section, list_.env);
}

double ListLayout::measure(Slot& slot) {
  slot.made = make(slot);
  const double height = measurer_.sizeThatFits(*slot.made, {width_, std::nullopt}).height;
  state_.heights_[{slot.element, identity(slot)}] = height;
  return height;
}

}  // namespace pellory::ui::detail
