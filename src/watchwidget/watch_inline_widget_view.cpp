#include "watchwidget/watch_inline_widget_view.h"

#include "platform/widgetkit/widget_host.h"
#include "watchwidget/watch_count_text.h"

namespace pellory::watchwidget {

ui::View WatchInlineWidgetView::body(const ui::Environment& environment) const {
  const daymodel::DayProgress progress =
      daymodel::todayProgress(*sharable, widgetkit::deviceCalendar(environment));
  if (progress.total == 0) return ui::LocalizedText("Pellory");
  return watchCountText(progress).accessibilityLabel(spokenProgress(progress));
}

}  // namespace pellory::watchwidget
