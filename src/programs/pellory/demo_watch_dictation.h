#pragma once

#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "cli/cli_options.h"

namespace pellory::cli {

// The request the demo's wearer says to the watch.
inline constexpr const char* kDictatedRequest =
    "call mum tomorrow and water the plants on friday and stretch every morning";

// One picture of the dictation: its file relative to the demo's folder and a caption.
struct DictationPicture {
  std::string file;
  std::string caption;
};

// The wearer dictates kDictatedRequest on the watch: espeak-ng speaks it into folder/watch-ai/request.wav,
// the watch app (`pellory watch run --virtual-time` against `pellory phone serve`) opens the creation
// screen, whose microphone hears the file while the phone's transcripts fill the request; the microphone
// is stopped, Generate brings the proposals, the second is deleted and the rest are added; the screen is
// drawn at each stage, and the watch's today and tomorrow pages once the phone's snapshot with the new
// items has come. The run's JSON lines go to err. Throws CommandError when espeak-ng cannot speak or a
// process fails.
std::vector<DictationPicture> watchDictatesARequest(const std::filesystem::path& dataDir,
                                                    const CalendarOptions& calendar, std::ostream& err);

}  // namespace pellory::cli
