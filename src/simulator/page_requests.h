#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/base/result.h"
#include "simulator/device_controls.h"

namespace pellory::simulator {

// What the page's POST bodies say, read strictly: each reader gives the request, or an error saying what
// the body should have been (the server answers 400 with it and changes nothing). A body is one JSON
// object; members a route does not know are passed over.

struct WidgetTap {
  std::string surfaceID;
  double x = 0;
  double y = 0;
};
// {"id", "x", "y"} with finite numbers.
base::Result<WidgetTap> readWidgetTap(std::string_view body);

// {"line"}: the line as sent (checkWatchInput says whether the page may send it).
base::Result<std::string> readWatchInputLine(std::string_view body);

// {"type": "task"|"goal", "title", "day" (a task's) | "days" (a goal's), "color"}: the phone command that
// adds it ("add", "task", TITLE, "--day", DAY, "--color", COLOR). Every text is one line that is not an
// option, of at most 500 bytes.
base::Result<std::vector<std::string>> readPhoneAddition(std::string_view body);

// {"id", "day"}: the phone command that ticks it ("tick", ID, "--day", DAY), its texts as an addition's.
base::Result<std::vector<std::string>> readPhoneTick(std::string_view body);

// {"clock": ms since 1970 | null | "past-midnight", "appearance", "locale", "phoneReachable", "aiAnswer"}
// (any of them): the controls after the change. The error names the first field it cannot take.
base::Result<DeviceControls> readControlsChange(DeviceControls controls, std::string_view body);

}  // namespace pellory::simulator
