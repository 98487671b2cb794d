#include "watchwidget/watch_widget_provider.h"

#include "watchwidget/watch_sample_widget_sharable.h"
#include "watchwidget/watch_snapshot_loader.h"
#include "watchwidget/watch_widget_process.h"

namespace pellory::watchwidget {
namespace {

calendar::Instant now() {
  return watchWidgetProcess().environment().calendar.now();
}

// The request's one reading of the clock dates the entry and picks the days the snapshot is read for.
WatchWidgetEntry cachedEntry() {
  const calendar::Instant date = now();
  return {date, loadWatchWidgetSharable(date)};
}

}  // namespace

WatchWidgetEntry WatchWidgetProvider::placeholder(const widgetkit::TimelineProviderContext&) const {
  return {now(), watchSampleWidgetSharable()};
}

void WatchWidgetProvider::getSnapshot(const widgetkit::TimelineProviderContext& context,
                                      const std::function<void(WatchWidgetEntry)>& completion) const {
  completion(context.isPreview ? placeholder(context) : cachedEntry());
}

void WatchWidgetProvider::getTimeline(
    const widgetkit::TimelineProviderContext&,
    const std::function<void(widgetkit::Timeline<WatchWidgetEntry>)>& completion) const {
  // Built in place: an initializer list would copy the entry's snapshot.
  widgetkit::Timeline<WatchWidgetEntry> timeline;
  timeline.entries.push_back(cachedEntry());
  timeline.policy = widgetkit::TimelineReloadPolicy::atEnd();
  completion(std::move(timeline));
}

}  // namespace pellory::watchwidget
