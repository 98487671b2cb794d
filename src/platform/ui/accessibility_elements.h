#pragma once

#include <string>
#include <vector>

#include "platform/ui/accessibility.h"
#include "platform/ui/geometry.h"
#include "platform/ui/layout_record.h"

namespace pellory::ui {

// One thing a screen reader reads: what it says, what it is, what activating it runs, and where it is.
struct AccessibilityElement {
  std::string label;
  std::string value;
  std::string hint;
  AccessibilityTraits traits;
  // What activating it runs (the description of the action under it), then its custom actions' names.
  std::vector<std::string> actions;
  Rect frame;     // in canvas points, as drawn (effects and scrolling applied, cut to its clip)
  int node = -1;  // the laid-out node it stands for

  bool operator==(const AccessibilityElement&) const = default;
};

// The elements of a laid-out view, in reading order. As the platform reads a screen:
// - What is hidden (accessibilityHidden) or fully transparent is not read, nor anything inside it; nor
//   is what lies wholly outside its clip.
// - A text reads its string (static text); a system symbol its spoken name (image); a progress spinner
//   "In progress" (updates frequently). A button is one element with the button trait whose label comes
//   from its content; activating it runs its action. Shapes and colours say nothing.
// - A view with accessibilityElement(ignore), or with a label, value or hint of its own, is one element:
//   with ignore it says only what its own modifiers give; otherwise (combine) the labels and values of the
//   elements inside are joined with ", " where it gives none, their traits join its own and their actions
//   follow its own. Explicit modifiers win over what is inside.
// - Every other node is a container: its elements are read top to bottom, and leading to trailing in
//   the layout direction among those beside each other; a container's elements are read together. The
//   traits it adds apply to the elements inside.
// - While a view with the modal trait is shown, only the elements inside the front-most one are read.
// Elements with nothing to say (no label, value or action) are left out.
std::vector<AccessibilityElement> accessibilityElements(const LayoutRecord& record);

// Activates the element as a screen reader does, with a tap at the centre of its frame through the
// hit test: true when what runs there is the element's action (its first), which then has run.
bool activate(const LayoutRecord& record, const AccessibilityElement& element);

// One line per element, for tests:
//   "Buy oat milk" traits=button value="Not done" actions="UpdateTaskIntent coreDataObjectID=T1" [8,60 96x36]
struct AccessibilityDumpOptions {
  bool frames = true;
};
std::string dumpAccessibility(const std::vector<AccessibilityElement>& elements,
                              const AccessibilityDumpOptions& options = {});

}  // namespace pellory::ui
