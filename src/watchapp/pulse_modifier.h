#pragma once

#include "platform/ui/animation.h"
#include "platform/ui/view.h"

namespace pellory::watchapp {

// Makes a view pulse while `active`: it is drawn scaled by 1.12 about its centre while `isOn` and by 1
// otherwise, and a change of `isOn` animates ease-in-out over 0.7 s, repeated forever with autoreverse,
// while active, and once with the default animation when not. `isOn` is the user's view-local state
// (initially false): set to `active` when the view is first shown and whenever `active` changes.
struct PulseModifier {
  bool active = false;
  bool isOn = false;

  static constexpr double kSwollenScale = 1.12;
  ui::Animation animation() const;
  ui::View apply(const ui::View& content) const;
};

}  // namespace pellory::watchapp
