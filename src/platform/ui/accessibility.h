#pragma once

// What a view tells assistive technologies (a screen reader): the vocabulary of the accessibility
// modifiers, and what layout records of them on each laid-out node. The elements a screen reader
// reads come out of a layout record (accessibility_elements.h).

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/ui/action.h"
#include "platform/ui/environment.h"
#include "platform/ui/localized_string.h"

namespace pellory::ui {

// What kind of thing an element is, as a screen reader says it ("button", "heading" …).
enum class AccessibilityTrait : std::uint16_t {
  button = 1 << 0,
  header = 1 << 1,
  image = 1 << 2,
  selected = 1 << 3,
  staticText = 1 << 4,
  updatesFrequently = 1 << 5,
  adjustable = 1 << 6,
  // On a container: while it is on screen, only the elements inside it are read (an alert, a screen
  // presented over others).
  modal = 1 << 7,
};

// A set of traits: `AccessibilityTrait::button | AccessibilityTrait::selected`.
class AccessibilityTraits {
 public:
  constexpr AccessibilityTraits() = default;
  constexpr AccessibilityTraits(AccessibilityTrait trait) : bits_(static_cast<std::uint16_t>(trait)) {}

  constexpr bool contains(AccessibilityTrait trait) const {
    return (bits_ & static_cast<std::uint16_t>(trait)) != 0;
  }
  constexpr bool empty() const { return bits_ == 0; }
  constexpr AccessibilityTraits operator|(AccessibilityTraits other) const {
    return fromBits(bits_ | other.bits_);
  }
  constexpr AccessibilityTraits without(AccessibilityTraits other) const {
    return fromBits(bits_ & ~other.bits_);
  }
  constexpr std::uint16_t bits() const { return bits_; }
  static constexpr AccessibilityTraits fromBits(unsigned bits) {
    AccessibilityTraits traits;
    traits.bits_ = static_cast<std::uint16_t>(bits);
    return traits;
  }
  constexpr bool operator==(const AccessibilityTraits&) const = default;

  // The names of the traits in the set, in the order of AccessibilityTrait: "button", "header",
  // "image", "selected", "staticText", "updatesFrequently", "adjustable", "modal".
  std::vector<std::string> names() const;

 private:
  std::uint16_t bits_ = 0;
};

constexpr AccessibilityTraits operator|(AccessibilityTrait a, AccessibilityTrait b) {
  return AccessibilityTraits(a) | AccessibilityTraits(b);
}

// How a view made an element treats the elements inside it.
enum class AccessibilityChildBehavior : unsigned char {
  ignore,   // one element of its own: what is inside is not read
  combine,  // one element: the labels and values inside are joined into its own, their actions join its
  contain,  // no element itself: a container whose elements are read together, in their reading order
};

// A text an accessibility modifier gives: as it is, or a key of the string table (resolved at layout,
// with the environment's languages, as LocalizedText is).
struct AccessibilityText {
  std::string text;
  bool localized = false;
  std::vector<FormatArgument> arguments{};

  AccessibilityText(std::string verbatim) : text(std::move(verbatim)) {}
  AccessibilityText(const char* verbatim) : text(verbatim) {}
  AccessibilityText(LocalizedString string)
      : text(std::move(string.key)), localized(true), arguments(std::move(string.arguments)) {}

  std::string resolved(const Environment& environment) const;
};

// A named action a screen reader offers besides activating the element.
struct AccessibilityCustomAction {
  std::string name;
  Action action;
};

// What layout records of a node's accessibility modifiers, its texts already resolved. Where several
// modifiers of one kind are chained, the outermost (the last in the chain) gives the label, value, hint
// and children behaviour; traits and actions add up.
struct AccessibilityProperties {
  std::optional<std::string> label{};
  std::optional<std::string> value{};
  std::optional<std::string> hint{};
  AccessibilityTraits addedTraits{};
  AccessibilityTraits removedTraits{};
  std::optional<AccessibilityChildBehavior> children{};
  std::vector<AccessibilityCustomAction> actions{};
  // Under accessibilityHidden(true): neither it nor anything inside it is read.
  bool hidden = false;
};

// The name a screen reader speaks for a system symbol ("plus" → "Add"), a key of the string table;
// absent for a symbol the view layer does not know.
std::optional<std::string> spokenSymbolName(const std::string& systemName);

}  // namespace pellory::ui
