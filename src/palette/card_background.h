#pragma once

#include "platform/ui/view.h"

namespace pellory::palette {

// The tinted card behind every item: a continuous rounded rectangle of radius 12 filled with
// "WhiteInvertable" at 25 %, then the item colour at 20 %, then outlined in system gray at 5 %
// with a 1-point line. Fills the bounds it is offered.
ui::View cardBackground(const ui::Color& itemColor);

}  // namespace pellory::palette
