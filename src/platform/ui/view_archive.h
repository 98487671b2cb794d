#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "platform/base/result.h"
#include "platform/ui/environment.h"
#include "platform/ui/geometry.h"
#include "platform/ui/view.h"

namespace pellory::ui {

// An archived view: a view value serialised, as a widget extension's process hands its entry's view to
// the widget host, which lays it out, draws it and hit-tests it in a process of its own.
//
// The archive is made in the environment the host will lay the view out in: every body and
// environment reader is evaluated there, so it holds only the platform's own views and modifiers and
// the environment values they set (fonts, styles, line limits …; shared objects stay behind). Texts
// from the string table, named colours and symbols stay names, for the host's resources to resolve.
// An action keeps only its description; the host hands that back to run it.

// The view as an archive (JSON text), evaluated in `environment`. A GeometryReader's content is built
// once, for `canvas` (the size the host lays the view out at). Fails for what a description cannot
// carry: a geometry effect or a text field link.
base::Result<std::string> archiveView(const View& view, const Environment& environment, Size canvas);

// The view an archive holds. Each of its actions (buttons, tap gestures, alert buttons) calls
// `runAction` with its description (none runs anything when it is empty). Fails, naming what is wrong,
// for text that is no archive.
base::Result<View> unarchiveView(std::string_view archive, std::function<void(const std::string&)> runAction);

}  // namespace pellory::ui
