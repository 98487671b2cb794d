#include "platform/widgetkit/timeline_request.h"

namespace pellory::widgetkit {

std::optional<TimelineRequest> timelineRequestNamed(std::string_view name) {
  if (name == "placeholder") return TimelineRequest::placeholder;
  if (name == "snapshot") return TimelineRequest::snapshot;
  if (name == "timeline") return TimelineRequest::timeline;
  return std::nullopt;
}

}  // namespace pellory::widgetkit
