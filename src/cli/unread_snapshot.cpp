#include "cli/unread_snapshot.h"

#include <string>

#include "cli/command_line.h"

namespace pellory::cli {

void failOnUnreadSnapshot(widgetkit::TimelineRequest request, bool preview,
                          const std::function<base::Status()>& lastRead, std::string_view what) {
  // Both extensions' providers read the stored snapshot for every timeline and for a snapshot outside
  // the gallery; a placeholder and a gallery snapshot show their samples.
  const bool readStored = request == widgetkit::TimelineRequest::timeline ||
                          (request == widgetkit::TimelineRequest::snapshot && !preview);
  if (!readStored) return;
  if (base::Status read = lastRead(); !read) {
    throw CommandError("cannot read the " + std::string(what) + ": " + read.error().message);
  }
}

}  // namespace pellory::cli
