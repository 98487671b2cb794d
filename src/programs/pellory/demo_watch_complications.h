#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "platform/calendar/device_calendar.h"
#include "platform/storage/device.h"

namespace pellory::cli {

// One complication picture of the demo: its file relative to the demo's folder, a caption and its
// width in points.
struct ComplicationPicture {
  std::string file;
  std::string caption;
  double widthInPoints = 0;
};

// The watch's part of the demo, run in the demo's own process: the watch app caches `snapshotJson` in the
// watch's app group as it does when it takes a snapshot over from the phone, then the complication
// extension (started on `watch` in the languages by the first call of the process) draws each of its
// families from that cache over a black face into folder/complications/. Throws CommandError when the
// cache cannot be written or a picture drawn.
std::vector<ComplicationPicture> drawWatchComplications(const storage::Device& watch,
                                                        const calendar::DeviceCalendar& calendar,
                                                        const std::vector<std::string>& languages,
                                                        const std::string& snapshotJson,
                                                        const std::filesystem::path& folder);

}  // namespace pellory::cli
