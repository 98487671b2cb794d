#pragma once

#include <string>
#include <vector>

#include "platform/calendar/device_calendar.h"
#include "platform/storage/device.h"
#include "platform/ui/layout_record.h"
#include "platform/ui/text_measurer.h"
#include "platform/widgetkit/timeline_provider_context.h"
#include "watchwidget/watch_widget_entry.h"

namespace pellory::cli {

// Makes this process the complication extension on `watch`: its clock and calendar, the user's preferred
// languages and its string table in them. Call once per process, before the first request. Throws
// CommandError when the extension's resources do not load.
void startWatchWidgetProcess(const storage::Device& watch, const calendar::DeviceCalendar& calendar,
                             std::vector<std::string> languages);

// The context the watch's host gives for the family: its size on the 45 mm watch. Throws CommandError
// naming the families on offer when the widget does not offer this one.
widgetkit::TimelineProviderContext watchComplicationContext(const std::string& family, bool preview);

// The entry the host draws: the timeline's entry, or in a preview the gallery's snapshot.
watchwidget::WatchWidgetEntry watchComplicationEntry(const widgetkit::TimelineProviderContext& context);

// The entry drawn by the widget for the context's family, laid out as the 45 mm watch shows it.
ui::LayoutRecord layOutWatchComplication(const widgetkit::TimelineProviderContext& context,
                                         watchwidget::WatchWidgetEntry entry, ui::TextMeasurer& measurer);

// Draws the complication over a black watch face at the watch's scale into FILE.png or FILE.svg and
// returns the image's size in pixels. Throws CommandError for another extension or a failed write.
ui::Size writeWatchComplicationImage(const ui::LayoutRecord& complication, const std::string& file);

}  // namespace pellory::cli
