#include "watchwidget/watch_inline_widget_view.h"

#include "watchwidget/watch_count_text.h"
#include "watchwidget/watch_widget_process.h"

namespace pellory::watchwidget {

ui::View WatchInlineWidgetView::body(const ui::Environment&) const {
  const DayProgress progress = todayProgress(*sharable, watchWidgetProcess().calendar);
  if (progress.total == 0) return ui::LocalizedText("Pellory");
  return watchCountText(progress);
}

}  // namespace pellory::watchwidget
