#pragma once

#include "platform/ui/environment.h"
#include "platform/ui/geometry.h"
#include "platform/ui/layout_record.h"
#include "platform/ui/text_measurer.h"
#include "platform/ui/view.h"

namespace pellory::ui {

struct LayoutOptions {
  // The margins the screen keeps free (a watch's rounded corners); views extend into them only
  // with ignoresSafeArea.
  EdgeInsets safeArea{};
};

// Lays `view` out in a canvas of `canvas` points with the environment's values: the canvas size is
// proposed to the root, which is centred in it. Evaluates each body it meets once: of a tab view only its
// shown page (and those before it whose tags a body hides), of a lazy list only the rows in its window and
// those above it that its state has no height for. Never fails: views that do not fit overflow or
// truncate as on the platform. Runs on the calling thread; reads and refines the states of lists.
LayoutRecord layout(const View& view, Size canvas, const Environment& environment, TextMeasurer& measurer,
                    const LayoutOptions& options = {});

}  // namespace pellory::ui
