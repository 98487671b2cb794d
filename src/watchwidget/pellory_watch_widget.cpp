#include "watchwidget/pellory_watch_widget.h"

#include "watchwidget/pellory_watch_widget_entry_view.h"

namespace pellory::watchwidget {

widgetkit::StaticConfiguration PelloryWatchWidget::configuration() const {
  using enum base::WidgetFamily;
  return {
      .kind = kind,
      .displayNameKey = "Pellory",
      .descriptionKey = "Pellory widget",
      .supportedFamilies = {accessoryCircular, accessoryRectangular, accessoryInline, accessoryCorner},
      .contentMarginsDisabled = false,
  };
}

ui::View PelloryWatchWidget::content(WatchWidgetEntry entry) const {
  return ui::View(PelloryWatchWidgetEntryView{std::make_shared<const WatchWidgetEntry>(std::move(entry))})
      .containerBackground(ui::Color::clear());
}

widgetkit::WidgetBundleDescription PelloryWatchWidgetBundle::body() const {
  return {{PelloryWatchWidget{}.configuration()}};
}

}  // namespace pellory::watchwidget
