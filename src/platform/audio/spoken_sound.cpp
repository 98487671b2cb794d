#include "platform/audio/spoken_sound.h"

#include <sndfile.h>
#include <soxr.h>
#include <spawn.h>
#include <sys/wait.h>

#include <string>

extern char** environ;

namespace pellory::audio {

base::Status speakIntoSoundFile(std::string_view text, const std::filesystem::path& wavFile) {
  std::string program = "espeak-ng";
  std::string voice = "en-us";
  std::string spoken(text);
  std::string output = wavFile.string();
  std::string voiceFlag = "-v", fileFlag = "-w", endOfOptions = "--";
  std::vector<char*> argv = {program.data(), voiceFlag.data(),    voice.data(),  fileFlag.data(),
                             output.data(),  endOfOptions.data(), spoken.data(), nullptr};
  pid_t child = 0;
  if (posix_spawnp(&child, program.c_str(), nullptr, nullptr, argv.data(), environ) != 0) {
    return base::Error{"espeak-ng cannot be run (is the espeak-ng package installed?)"};
  }
  int status = 0;
  if (waitpid(child, &status, 0) < 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    return base::Error{"espeak-ng failed"};
  }
  return base::Status::success();
}

base::Result<std::vector<float>> readMonoSamples(const std::filesystem::path& file, double sampleRate) {
  SF_INFO info{};
  SNDFILE* sound = sf_open(file.c_str(), SFM_READ, &info);
  if (sound == nullptr) return base::Error{file.string() + ": " + sf_strerror(nullptr)};
  if (info.samplerate <= 0 || info.channels <= 0 || info.frames < 0) {
    sf_close(sound);
    return base::Error{file.string() + ": no audio in the file"};
  }
  std::vector<float> interleaved(static_cast<std::size_t>(info.frames * info.channels));
  const sf_count_t frames = sf_readf_float(sound, interleaved.data(), info.frames);
  sf_close(sound);
  std::vector<float> mono(static_cast<std::size_t>(std::max<sf_count_t>(frames, 0)));
  for (std::size_t i = 0; i < mono.size(); ++i)
    mono[i] = interleaved[i * static_cast<std::size_t>(info.channels)];

  std::vector<float> resampled(
      static_cast<std::size_t>(static_cast<double>(mono.size()) * sampleRate / info.samplerate) + 64);
  std::size_t produced = 0;
  const soxr_error_t error =
      soxr_oneshot(info.samplerate, sampleRate, 1, mono.data(), mono.size(), nullptr, resampled.data(),
                   resampled.size(), &produced, nullptr, nullptr, nullptr);
  if (error) return base::Error{std::string("resampling failed: ") + error};
  resampled.resize(produced);
  return resampled;
}

}  // namespace pellory::audio
