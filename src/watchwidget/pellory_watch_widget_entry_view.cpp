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
    case base::WidgetFamily::accessoryCircular:
    case base::WidgetFamily::accessoryCorner:
      return WatchCircularWidgetView{sharable};
    case base::WidgetFamily::accessoryRectangular:
      return WatchRectangularWidgetView{sharable};
    case base::WidgetFamily::accessoryInline:
      return WatchInlineWidgetView{sharable};
    default:
      return ui::EmptyView();
  }
}

}  // namespace pellory::watchwidget
