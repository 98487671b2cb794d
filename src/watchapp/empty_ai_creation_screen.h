#pragma once

#include <functional>

#include "platform/ui/view.h"

namespace pellory::watchapp {

// The AI creation layer until the creation screen itself exists: a blank screen whose close button in
// the top-leading corner ends it through `close` (which clears the presenting flag).
struct EmptyAICreationScreen {
  std::function<void()> close;

  ui::View body(const ui::Environment& environment) const;
};

}  // namespace pellory::watchapp
