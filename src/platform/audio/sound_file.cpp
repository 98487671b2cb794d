#include "platform/audio/sound_file.h"

#include <cmath>
#include <cstdio>

#include "platform/audio/microphone_limits.h"

namespace pellory::audio {

base::Status checkMicrophoneFormat(double sampleRate, std::int64_t channels, std::int64_t frames) {
  auto number = [](double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.15g", value);
    return std::string(text);
  };
  if (!(sampleRate >= kMicrophoneMinimumRate && sampleRate <= kMicrophoneMaximumRate)) {
    return base::Error{"sample rate " + number(sampleRate) + " Hz: a microphone records at " +
                       number(kMicrophoneMinimumRate) + " to " + number(kMicrophoneMaximumRate) + " Hz"};
  }
  if (channels < 1 || channels > kMicrophoneMaximumChannels) {
    return base::Error{std::to_string(channels) + " channels: a microphone has 1 to " +
                       std::to_string(kMicrophoneMaximumChannels)};
  }
  const double seconds = static_cast<double>(frames) / sampleRate;
  if (frames < 0 || seconds > kMicrophoneMaximumSeconds) {
    return base::Error{"length " + number(std::round(seconds)) + " s: at most " +
                       number(kMicrophoneMaximumSeconds) + " s (10 minutes) of sound is taken"};
  }
  return base::Status::success();
}

base::Result<SoundFile> SoundFile::open(const std::filesystem::path& path) {
  SF_INFO info{};
  SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
  if (file == nullptr) return base::Error{path.string() + ": " + sf_strerror(nullptr)};
  SoundFile sound(file, info);
  // libsndfile counts only the frames the file holds (a header that claims more data than there is
  // reads as what there is), so the header's rate, channels and length are what remain to be checked.
  if (base::Status fits = checkMicrophoneFormat(info.samplerate, info.channels, info.frames); !fits)
    return base::Error{path.string() + ": " + fits.error().message};
  return sound;
}

}  // namespace pellory::audio
