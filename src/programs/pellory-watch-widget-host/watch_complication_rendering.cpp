#include "programs/pellory-watch-widget-host/watch_complication_rendering.h"

#include "cli/command_line.h"
#include "cli/layout_image_file.h"
#include "platform/widgetkit/device_class.h"
#include "platform/widgetkit/widget_host.h"
#include "watchwidget/pellory_watch_widget.h"

namespace pellory::cli {
namespace {

// Watch faces are black behind their complications.
constexpr ui::RGBA kWatchFace{0, 0, 0, 1};

}  // namespace

ui::LayoutRecord layOutWatchComplication(const widgetkit::TimelineProviderContext& context,
                                         const calendar::DeviceCalendar& calendar,
                                         const std::vector<std::string>& languages, std::string_view archive,
                                         ui::TextMeasurer& measurer) {
  // A complication's views run nothing on a tap.
  base::Result<ui::LayoutRecord> record =
      watchComplicationHost(calendar, languages)
          .layoutArchived(archive, watchwidget::PelloryWatchWidget{}.configuration(), context.family,
                          measurer, {});
  if (!record) throw CommandError(record.error().message);
  return std::move(record).value();
}

ui::Size writeWatchComplicationImage(const ui::LayoutRecord& complication, const std::string& file) {
  return writeLayoutImage(complication, {.scale = widgetkit::kWatchDisplayScale, .background = kWatchFace},
                          file);
}

}  // namespace pellory::cli
