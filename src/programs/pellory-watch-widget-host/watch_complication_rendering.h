#pragma once

#include <string>
#include <string_view>

#include "platform/calendar/device_calendar.h"
#include "platform/storage/device.h"
#include "platform/ui/layout_record.h"
#include "platform/ui/text_measurer.h"
#include "platform/widgetkit/timeline_provider_context.h"
#include "programs/pellory-watch-widget-extension/watch_widget_verbs.h"
#include "watchwidget/watch_widget_entry.h"

namespace pellory::cli {

// The host's side of drawing a complication: the extension's archived view of its entry for the
// context's family, laid out as the 45 mm watch shows it. Throws CommandError for a malformed archive.
ui::LayoutRecord layOutWatchComplication(const widgetkit::TimelineProviderContext& context,
                                         const calendar::DeviceCalendar& calendar,
                                         const std::vector<std::string>& languages, std::string_view archive,
                                         ui::TextMeasurer& measurer);

// Draws the complication over a black watch face at the watch's scale into FILE.png or FILE.svg and
// returns the image's size in pixels. Throws CommandError for another extension or a failed write.
ui::Size writeWatchComplicationImage(const ui::LayoutRecord& complication, const std::string& file);

}  // namespace pellory::cli
