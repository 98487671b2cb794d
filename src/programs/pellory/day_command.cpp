#include "programs/pellory/day_command.h"

#include <memory>

#include "cli/cli_options.h"
#include "cli/json_output.h"
#include "platform/calendar/fixed_wall_clock.h"
#include "programs/pellory/day_view.h"
#include "programs/pellory/snapshot_file.h"

namespace pellory::cli {
namespace {

// About three centuries either way: far beyond any snapshot, well inside the calendars' range.
constexpr int kMaxDayOffset = 100000;

struct DayArguments {
  std::string snapshotFile;
  int dayOffset = 0;
  CalendarOptions calendar;
  DataDirOption dataDir;
  JsonOutput json;
};

}  // namespace

void registerDayCommand(CLI::App& app, const CommandOutput& output) {
  auto arguments = std::make_shared<DayArguments>();
  CLI::App* day =
      app.add_subcommand("day", "Print one day of a snapshot: its items, display order and counts");
  day->add_option("--snapshot", arguments->snapshotFile, "The snapshot JSON file")
      ->type_name("FILE")
      ->required();
  day->add_option("--day-offset", arguments->dayOffset,
                  "Calendar days to move from the instant's day (default 0)")
      ->type_name("N")
      ->check(wholeRange(-kMaxDayOffset, kMaxDayOffset));
  addCalendarOptions(*day, arguments->calendar);
  addDataDirOption(*day, arguments->dataDir);
  arguments->json.addTo(*day);
  day->callback([arguments, output] {
    const daymodel::WidgetSharable snapshot = loadSnapshotFile(arguments->snapshotFile).snapshot;
    const calendar::DeviceCalendar now = arguments->calendar.calendar();
    const calendar::DeviceCalendar day(now.settings(), std::make_shared<calendar::FixedWallClock>(
                                                           now.addingDays(now.now(), arguments->dayOffset)));
    arguments->json.print(output, dayViewJson(snapshot, day));
  });
}

}  // namespace pellory::cli
