#pragma once

#include <functional>

#include "daymodel/widget_sharable.h"
#include "platform/calendar/instant.h"
#include "platform/widgetkit/timeline.h"
#include "platform/widgetkit/timeline_provider_context.h"

namespace pellory::phonewidget {

// One timeline entry: the instant it is for and the whole snapshot the views draw.
struct SimpleEntry {
  calendar::Instant date;
  daymodel::WidgetSharable widgetSharable;
};

// The timeline provider of both phone widgets. It never writes: it reads the stored snapshot afresh
// through the shared PersistenceService on every request, and "now" from the process's calendar.
// Safe to call from any thread; every completion is called once, synchronously.
struct Provider {
  // Now, with the sample snapshot.
  SimpleEntry placeholder(const widgetkit::TimelineProviderContext& context) const;
  // Now, with the sample snapshot in the widget gallery (a preview) and the stored snapshot otherwise.
  void getSnapshot(const widgetkit::TimelineProviderContext& context,
                   const std::function<void(SimpleEntry)>& completion) const;
  // One entry, now, with the stored snapshot, and the policy atEnd: freshness comes from explicit
  // reload requests, never from a schedule.
  void getTimeline(const widgetkit::TimelineProviderContext& context,
                   const std::function<void(widgetkit::Timeline<SimpleEntry>)>& completion) const;
};

}  // namespace pellory::phonewidget
