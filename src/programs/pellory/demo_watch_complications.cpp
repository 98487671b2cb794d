#include "programs/pellory/demo_watch_complications.h"

#include <mutex>

#include "cli/command_line.h"
#include "daymodel/build_settings.h"
#include "platform/drawing/pango_text_measurer.h"
#include "platform/storage/key_value_suite.h"
#include "platform/storage/private_files.h"
#include "platform/widgetkit/device_class.h"
#include "programs/pellory-watch-widget-host/watch_complication_rendering.h"
#include "watchwidget/pellory_watch_widget.h"

namespace pellory::cli {
namespace {

void throwIfFailed(const base::Status& status) {
  if (!status) throw CommandError(status.error().message);
}

void cacheOnWatch(const storage::Device& watch, const std::string& snapshotJson) {
  throwIfFailed(storage::makePrivateFolders(watch.root()));
  base::Result<std::unique_ptr<storage::KeyValueSuite>> suite =
      storage::openAppGroupSuite(watch, daymodel::build::kAppGroupID);
  if (!suite) throw CommandError(suite.error().message);
  throwIfFailed((*suite)->write(daymodel::kWidgetSharableDataKey, storage::StoredValue::data(snapshotJson)));
}

}  // namespace

std::vector<ComplicationPicture> drawWatchComplications(const storage::Device& watch,
                                                        const calendar::DeviceCalendar& calendar,
                                                        const std::vector<std::string>& languages,
                                                        const std::string& snapshotJson,
                                                        const std::filesystem::path& folder) {
  cacheOnWatch(watch, snapshotJson);
  std::error_code error;
  std::filesystem::create_directories(folder / "complications", error);
  if (error)
    throw CommandError("cannot make " + (folder / "complications").string() + ": " + error.message());

  // The demo draws the complications twice, in one process: like the platform's extension process it
  // is configured once, before its first request, and serves both drawings.
  static std::once_flag configured;
  std::call_once(configured, [&] { startWatchWidgetProcess(watch, calendar, languages); });
  drawing::PangoTextMeasurer measurer;
  std::vector<ComplicationPicture> pictures;
  const watchwidget::PelloryWatchWidget widget;
  for (const base::WidgetFamily family : widget.configuration().supportedFamilies) {
    const std::string name(base::widgetFamilyName(family));
    const widgetkit::TimelineProviderContext context =
        widgetkit::TimelineProviderContext::onWatch(family, false);
    const ui::LayoutRecord record =
        layOutWatchComplication(context, calendar, languages, archivedWatchComplication(context), measurer);
    const std::string file = "complications/" + widget.kind + "-" + name + ".png";
    writeWatchComplicationImage(record, (folder / file).string());
    pictures.push_back({file, widget.kind + " · " + name + " · watch 45 mm", record.canvas.width});
  }
  return pictures;
}

}  // namespace pellory::cli
