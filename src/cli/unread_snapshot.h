#pragma once

#include <functional>
#include <string_view>

#include "platform/base/result.h"
#include "platform/widgetkit/timeline_request.h"

namespace pellory::cli {

// How a widget host meets an extension that showed the empty snapshot in place of one it could not read:
// after a request that read the stored snapshot (a timeline, or a snapshot outside a preview), it throws
// CommandError "cannot read the <what>: <reason>" when `lastRead` tells of a failed read, rather than
// present an empty day as if nothing were stored. `lastRead` is not called for a request that read
// nothing.
void failOnUnreadSnapshot(widgetkit::TimelineRequest request, bool preview,
                          const std::function<base::Status()>& lastRead, std::string_view what);

}  // namespace pellory::cli
