#pragma once

#include <filesystem>
#include <string_view>
#include <vector>

#include "platform/base/result.h"

namespace pellory::audio {

// Speech for hosts and tests that have no one to talk: espeak-ng's American English voice speaks the
// text into a WAV file (the program is run directly, never through a shell). Fails when espeak-ng cannot
// be run or does not succeed.
base::Status speakIntoSoundFile(std::string_view text, const std::filesystem::path& wavFile);

// The samples of a sound file's first channel, resampled to `sampleRate`. Fails when the file cannot be
// read as audio or the resampling fails.
base::Result<std::vector<float>> readMonoSamples(const std::filesystem::path& file, double sampleRate);

}  // namespace pellory::audio
