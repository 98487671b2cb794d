#include "platform/audio/spoken_sound.h"

#include <soxr.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>

#include "platform/audio/sound_file.h"
#include "platform/process/child_process.h"

namespace pellory::audio {

base::Status speakIntoSoundFile(std::string_view text, const std::filesystem::path& wavFile) {
  const base::Result<std::filesystem::path> program = process::programOnPath("espeak-ng");
  if (!program) return base::Error{"espeak-ng cannot be run (is the espeak-ng package installed?)"};
  // Speaking a sentence takes well under a second; a minute means it hangs.
  const base::Result<process::FinishedChild> spoken = process::runChild(
      *program, {"-v", "en-us", "-w", wavFile.string(), "--", std::string(text)}, std::chrono::minutes(1));
  if (!spoken) return base::Error{"espeak-ng failed: " + spoken.error().message};
  if (spoken->exitCode != 0) return base::Error{"espeak-ng failed: " + spoken->err};
  return base::Status::success();
}

base::Result<std::vector<float>> readMonoSamples(const std::filesystem::path& file, double sampleRate) {
  base::Result<SoundFile> sound = SoundFile::open(file);
  if (!sound) return sound.error();
  const SF_INFO& info = sound->info();
  soxr_error_t error = nullptr;
  std::unique_ptr<soxr, void (*)(soxr_t)> resampler(
      soxr_create(info.samplerate, sampleRate, 1, &error, nullptr, nullptr, nullptr), soxr_delete);
  if (error) return base::Error{std::string("resampling failed: ") + error};
  // Read and resampled a block at a time: what is kept is the resampled first channel alone, never the
  // whole file in all its channels; and never more than the header said it holds.
  constexpr std::size_t kBlockFrames = 4096;
  const auto channels = static_cast<std::size_t>(info.channels);
  std::vector<float> block(kBlockFrames * channels), mono(kBlockFrames);
  std::vector<float> piece(static_cast<std::size_t>(std::ceil(kBlockFrames * sampleRate / info.samplerate)) +
                           64);
  std::vector<float> resampled;
  resampled.reserve(
      static_cast<std::size_t>(static_cast<double>(info.frames) * sampleRate / info.samplerate) + 64);
  auto resample = [&](const float* in, std::size_t frames) -> base::Status {
    do {
      std::size_t used = 0, produced = 0;
      if (soxr_error_t failed =
              soxr_process(resampler.get(), in, frames, &used, piece.data(), piece.size(), &produced))
        return base::Error{std::string("resampling failed: ") + failed};
      resampled.insert(resampled.end(), piece.begin(), piece.begin() + static_cast<std::ptrdiff_t>(produced));
      if (in == nullptr && produced == 0) return base::Status::success();  // the end flushed out
      if (in != nullptr) in += used, frames -= used;
    } while (in == nullptr || frames > 0);
    return base::Status::success();
  };
  for (sf_count_t left = info.frames; left > 0;) {
    const sf_count_t got = sf_readf_float(sound->handle(), block.data(),
                                          std::min<sf_count_t>(left, static_cast<sf_count_t>(kBlockFrames)));
    if (got <= 0) break;
    left -= got;
    for (std::size_t i = 0; i < static_cast<std::size_t>(got); ++i) mono[i] = block[i * channels];
    if (base::Status done = resample(mono.data(), static_cast<std::size_t>(got)); !done) return done.error();
  }
  if (base::Status done = resample(nullptr, 0); !done) return done.error();
  return resampled;
}

}  // namespace pellory::audio
