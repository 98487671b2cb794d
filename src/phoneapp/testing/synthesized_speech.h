#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/result.h"

// Spoken English for tests and measurements: espeak-ng's voice, resampled to 16 kHz mono float samples,
// the format the watch streams.
namespace pellory::phoneapp::testing {

// Speaks the text with espeak-ng (run directly, never through a shell) into a WAV file in workFolder and
// returns its samples at 16 kHz. Fails when espeak-ng cannot be run or its output cannot be read.
base::Result<std::vector<float>> synthesizeSpeech(std::string_view text,
                                                  const std::filesystem::path& workFolder);

// Word-level edit distance divided by the number of reference words (0 when both are empty).
double wordErrorRate(std::string_view reference, std::string_view hypothesis);
// The edit distance itself, for summing over several sentences.
std::size_t wordErrors(std::string_view reference, std::string_view hypothesis);
std::size_t wordCount(std::string_view text);

}  // namespace pellory::phoneapp::testing
