#include "platform/widgetkit/timeline.h"

#include "platform/calendar/instant_text.h"

namespace pellory::widgetkit {

std::string describeReloadPolicy(const TimelineReloadPolicy& policy) {
  switch (policy.kind()) {
    case TimelineReloadPolicy::Kind::atEnd:
      return "atEnd";
    case TimelineReloadPolicy::Kind::never:
      return "never";
    case TimelineReloadPolicy::Kind::after:
      return "after " + calendar::formatInstantToTheSecond(*policy.date());
  }
  return "atEnd";
}

}  // namespace pellory::widgetkit
