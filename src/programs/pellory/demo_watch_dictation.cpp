#include "programs/pellory/demo_watch_dictation.h"

#include <fstream>
#include <sstream>

#include "cli/command_line.h"
#include "platform/audio/spoken_sound.h"
#include "programs/pellory/demo_phone_steps.h"

namespace pellory::cli {

std::vector<DictationPicture> watchDictatesARequest(const std::filesystem::path& dataDir,
                                                    const CalendarOptions& calendar, std::ostream& err) {
  const std::filesystem::path folder = dataDir / "watch-ai";
  std::filesystem::create_directories(folder);
  const std::filesystem::path wav = folder / "request.wav";
  err << "      $ espeak-ng -v en-us -w " << wav.string() << " \"" << kDictatedRequest << "\"\n"
      << std::flush;
  if (base::Status spoken = audio::speakIntoSoundFile(kDictatedRequest, wav); !spoken) {
    throw CommandError(spoken.error().message);
  }
  std::vector<DictationPicture> pictures;
  std::ostringstream script;
  const auto render = [&](const std::string& name, const std::string& caption) {
    const std::string file = "watch-ai/" + name + ".png";
    script << "render " << (dataDir / file).string() << "\n";
    pictures.push_back({file, "watch app, AI creation: " + caption});
  };
  script << "tap-add\nspeak " << wav.string() << "\n";
  render("1-listening", "listening, the phone's transcript so far");
  script << "tap-mic\n";
  render("2-request", "the microphone stopped, the request ready");
  script << "tap-generate\n";
  render("3-proposals", "the proposals");
  script << "delete-item 2\n";
  render("4-pruned", "the second proposal deleted");
  // "Add all" closes the screen; the phone creates the items and pushes its snapshot, taken over once
  // the watch's push lock has let go.
  script << "tap-add-all\nwait 6\n";
  render("5-today", "today's page with the added habit");
  script << nextPageSwipe(calendar) << "\n";
  render("6-tomorrow", "tomorrow's page with the added task");
  script << "quit\n";
  const std::filesystem::path scriptFile = folder / "script.txt";
  std::ofstream(scriptFile) << script.str();
  watchAppOnServingPhone(dataDir, calendar, scriptFile, err);
  return pictures;
}

}  // namespace pellory::cli
