#pragma once

#include <chrono>
#include <optional>

#include "platform/audio/audio_input.h"

namespace pellory::audio {

// A sine tone in every channel, for tests, benchmarks and hosts without a microphone.
struct GeneratedSignal {
  double sampleRate = 48000;
  std::uint32_t channelCount = 1;
  std::uint32_t bufferFrames = 4800;  // the input's own buffer size
  double frequency = 440;             // Hz
  float amplitude = 0.5f;
  std::optional<std::uint64_t> totalFrames{};  // absent: endless
  Pacing pacing = Pacing::atOnce;
  std::optional<AudioError> refuseOpen{};  // a device that cannot start: open fails with this error
};

std::shared_ptr<AudioInput> makeGeneratedSignalInput(const GeneratedSignal& signal);

// Sample n of the signal's tone (the same in every channel).
float generatedSample(const GeneratedSignal& signal, std::uint64_t n);

}  // namespace pellory::audio
