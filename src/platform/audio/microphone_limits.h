#pragma once

#include <cstdint>
#include <string>

#include "platform/base/result.h"

namespace pellory::audio {

// What a microphone can be: its rate, its channels, and how long one take of it lasts. A sound file
// that stands for a microphone (or for what a host says into one) is held to these before anything is
// allocated for it, so a header cannot make a buffer of its choosing.
inline constexpr double kMicrophoneMinimumRate = 8000;
inline constexpr double kMicrophoneMaximumRate = 384000;
inline constexpr std::uint32_t kMicrophoneMaximumChannels = 8;
inline constexpr double kMicrophoneMaximumSeconds = 600;

// Success when a microphone could deliver this; else one sentence naming the field and what it may be:
// "sample rate 1 Hz: a microphone records at 8000 to 384000 Hz". `frames` is the length of a take (a
// file's), absent for a device that goes on.
base::Status checkMicrophoneFormat(double sampleRate, std::int64_t channels, std::int64_t frames = 0);

}  // namespace pellory::audio
