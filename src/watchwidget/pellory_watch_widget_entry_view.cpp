#include "watchwidget/pellory_watch_widget_entry_view.h"

#include "watchwidget/watch_circular_widget_view.h"
#include "watchwidget/watch_inline_widget_view.h"
#include "watchwidget/watch_rectangular_widget_view.h"

namespace pellory::watchwidget {

ui::View PelloryWatchWidgetEntryView::body(const ui::Environment& environment) const {
  // The entry owns the snapshot the views draw.
  const SharedWidgetSharable sharable(entry, &entry->sharable);
  if (!environment.widgetFamily) return ui::EmptyView();
  switch (*environment.widgetFamily) {
    case WidgetFamily::accessoryCircular:
    case WidgetFamily::accessoryCorner:
      return WatchCircularWidgetView{sharable};
    case WidgetFamily::accessoryRectangular:
      return WatchRectangularWidgetView{sharable};
    case WidgetFamily::accessoryInline:
      return WatchInlineWidgetView{sharable};
    default:
      return ui::EmptyView();
  }
}

}  // namespace pellory::watchwidget
