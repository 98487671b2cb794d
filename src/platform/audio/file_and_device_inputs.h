#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "platform/audio/audio_input.h"
#include "platform/base/result.h"

namespace pellory::audio {

// A sound file (WAV or any other format libsndfile reads) as the microphone: its own rate and channels,
// buffers of 0.1 s (or `bufferFrames` when given), played in real time or at once. Fails when the file
// cannot be read as audio.
struct SoundFileOptions {
  Pacing pacing = Pacing::realTime;
  std::uint32_t bufferFrames = 0;  // 0: a tenth of a second at the file's rate
};
base::Result<std::shared_ptr<AudioInput>> makeSoundFileInput(const std::filesystem::path& path,
                                                             const SoundFileOptions& options = {});

// A capture device of ALSA ("default", "hw:1,0", …) as the microphone: mono float samples at the rate the
// device grants nearest 48 kHz, in buffers of the period it grants nearest 0.1 s. Fails when there is no
// such device or it cannot capture in that form.
base::Result<std::shared_ptr<AudioInput>> makeAlsaInput(const std::string& deviceName = "default");

}  // namespace pellory::audio
