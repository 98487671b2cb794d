#include "programs/pellory/demo_watch_in_arabic.h"

#include <fstream>
#include <sstream>

#include "programs/pellory/demo_phone_steps.h"

namespace pellory::cli {

std::vector<SheetPicture> drawWatchInArabic(const std::filesystem::path& dataDir, CalendarOptions calendar,
                                            std::ostream& err) {
  calendar.locale = "ar_EG";
  calendar.languages = "ar";
  const std::filesystem::path folder = dataDir / "watch-arabic";
  std::filesystem::create_directories(folder);
  std::vector<SheetPicture> pictures;
  std::ostringstream script;
  const auto render = [&](const std::string& name, const std::string& caption) {
    const std::string file = "watch-arabic/" + name + ".png";
    script << "render " << (dataDir / file).string() << "\n";
    pictures.push_back({file, caption, 198, ""});
  };
  const std::string next = nextPageSwipe(calendar), previous = previousPageSwipe(calendar);
  script << previous << "\n";
  render("yesterday", "yesterday's page (" + previous + " from today)");
  script << next << "\n";
  render("today", "today's page");
  script << next << "\n";
  render("tomorrow", "tomorrow's page (" + next + " from today)");
  script << previous << "\n";
  // The creation screen opens listening; with the microphone stopped, the request is typed.
  script << "tap-add\ntap-mic\ntype \"buy milk tomorrow and meditate every day\"\n";
  render("request", "the creation screen with a typed request");
  script << "tap-generate\nwait 1\n";
  render("proposals", "the phone's proposals");
  script << "tap-close\nquit\n";
  const std::filesystem::path scriptFile = folder / "script.txt";
  std::ofstream(scriptFile) << script.str();
  watchAppOnServingPhone(dataDir, calendar, scriptFile, err);
  return pictures;
}

}  // namespace pellory::cli
