#pragma once

#include <functional>

#include "platform/ui/view.h"

namespace pellory::watchapp {

// The floating round add button: a gradient disc (with the glass material on platform 26 and later)
// carrying a white plus, with a soft shadow. `action` runs on each tap.
struct WatchAddButton {
  std::function<void()> action;

  ui::View body(const ui::Environment& environment) const;
};

}  // namespace pellory::watchapp
