#pragma once

#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "cli/cli_options.h"
#include "daymodel/widget_sharable.h"
#include "platform/storage/device.h"

// The demo's steps in which the phone application stand-in takes part.
namespace pellory::cli {

// The phone application becomes active: it takes a widget tap from the marked snapshot into its records.
// Writes what it took over, and the records' snapshot, to err.
void phoneTakesOverTaps(const storage::Device& phone, const calendar::DeviceCalendar& calendar,
                        std::ostream& err);

// What the watch's end toggled over the link: the goal and the day.
struct LinkToggle {
  std::string goalID;
  std::string dayKey;
};

// Starts `pellory phone serve` on the demo's devices and drives the watch's end against it: a snapshot
// request, a goal toggle for today, an AI request. The outputs go to err; serve is stopped at the end.
LinkToggle watchTalksToServingPhone(const std::filesystem::path& dataDir, const CalendarOptions& calendar,
                                    std::ostream& err);

// Starts `pellory phone serve` on the demo's devices and runs the watch app against it with the event
// script (`pellory watch run --virtual-time --script SCRIPT`); its JSON lines go to err and are returned;
// serve is stopped at the end.
std::string watchAppOnServingPhone(const std::filesystem::path& dataDir, const CalendarOptions& calendar,
                                   const std::filesystem::path& script, std::ostream& err);

// The watch app's event lines that bring in its next and its previous page under the options'
// languages: the pages run as the first language does, so right to left the next page lies to the left.
std::string nextPageSwipe(const CalendarOptions& calendar);
std::string previousPageSwipe(const CalendarOptions& calendar);

// Draws one phone widget in a `pellory widget render` process of its own on the demo's phone, with the
// calendar options given (their locale and languages), into `file`. Throws CommandError when it fails.
void renderPhoneWidgetInProcess(const std::filesystem::path& dataDir, const CalendarOptions& calendar,
                                const std::string& kind, const std::string& family,
                                const std::string& appearance, const std::filesystem::path& file,
                                std::ostream& err);

}  // namespace pellory::cli
