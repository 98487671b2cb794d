#pragma once

#include "platform/ui/view.h"

namespace pellory::palette {

// `content` with `background` behind it, centred: from platform version 17.0 on as the widget's
// container background, before that as an ordinary background. The version comes from the
// environment at layout.
ui::View widgetBackground(const ui::View& content, const ui::View& background);

}  // namespace pellory::palette
