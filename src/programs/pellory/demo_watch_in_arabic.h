#pragma once

#include <filesystem>
#include <ostream>
#include <vector>

#include "cli/cli_options.h"
#include "programs/pellory/demo_contact_sheet.h"

namespace pellory::cli {

// The watch app with Arabic first (locale ar_EG, languages ar), right to left, against the serving phone
// (`pellory watch run --virtual-time` and `pellory phone serve`): yesterday's, today's and tomorrow's
// pages, then the creation screen with a typed request and the phone's proposals, which are not added.
// `calendar` gives the clock and the time zone. The pictures go to dataDir/watch-arabic/, the run's JSON
// lines to err. Throws CommandError when a process fails.
std::vector<SheetPicture> drawWatchInArabic(const std::filesystem::path& dataDir, CalendarOptions calendar,
                                            std::ostream& err);

}  // namespace pellory::cli
