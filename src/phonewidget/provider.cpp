#include "phonewidget/provider.h"

#include "phonewidget/extension_process.h"
#include "phonewidget/persistence_service.h"
#include "phonewidget/sample_widget_sharable.h"

namespace pellory::phonewidget {
namespace {

calendar::Instant now() {
  return extensionProcess().environment().calendar.now();
}

SimpleEntry storedEntry() {
  return {now(), PersistenceService::shared().loadWidgetSharable()};
}

}  // namespace

SimpleEntry Provider::placeholder(const widgetkit::TimelineProviderContext&) const {
  return {now(), sampleWidgetSharable()};
}

void Provider::getSnapshot(const widgetkit::TimelineProviderContext& context,
                           const std::function<void(SimpleEntry)>& completion) const {
  completion(context.isPreview ? placeholder(context) : storedEntry());
}

void Provider::getTimeline(const widgetkit::TimelineProviderContext&,
                           const std::function<void(widgetkit::Timeline<SimpleEntry>)>& completion) const {
  // Moved into the timeline: a list initialiser would copy the whole snapshot once more.
  widgetkit::Timeline<SimpleEntry> timeline{{}, widgetkit::TimelineReloadPolicy::atEnd()};
  timeline.entries.push_back(storedEntry());
  completion(std::move(timeline));
}

}  // namespace pellory::phonewidget
