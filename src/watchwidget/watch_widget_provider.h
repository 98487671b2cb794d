#pragma once

#include <functional>

#include "platform/widgetkit/timeline.h"
#include "platform/widgetkit/timeline_provider_context.h"
#include "watchwidget/watch_widget_entry.h"

namespace pellory::watchwidget {

// The timeline provider of the complications. It never writes: every snapshot and timeline request
// reads the watch's cached snapshot afresh, and "now" comes from the process's calendar.
// Safe to call from any thread; every completion is called once, synchronously.
struct WatchWidgetProvider {
  // Now, with the watch sample.
  WatchWidgetEntry placeholder(const widgetkit::TimelineProviderContext& context) const;
  // Now, with the watch sample in a preview and the cached snapshot otherwise.
  void getSnapshot(const widgetkit::TimelineProviderContext& context,
                   const std::function<void(WatchWidgetEntry)>& completion) const;
  // One entry, now, with the cached snapshot, and the policy atEnd: new content comes only when the
  // watch app asks for all timelines to be reloaded.
  void getTimeline(const widgetkit::TimelineProviderContext& context,
                   const std::function<void(widgetkit::Timeline<WatchWidgetEntry>)>& completion) const;
};

}  // namespace pellory::watchwidget
