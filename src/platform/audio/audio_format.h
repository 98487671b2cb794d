#pragma once

#include <cstdint>
#include <string>

namespace pellory::audio {

// The layout of PCM audio: samples of 32-bit IEEE-754 floats, one plane per channel (non-interleaved),
// the only layout the stand-in carries. A format with a sample rate of 0 or no channels describes no
// audio (an input node with nothing to hear reports one).
struct AudioFormat {
  enum class CommonFormat { pcmFloat32 };
  CommonFormat commonFormat = CommonFormat::pcmFloat32;
  double sampleRate = 0;
  std::uint32_t channelCount = 0;
  bool interleaved = false;

  bool isValid() const { return sampleRate > 0 && channelCount > 0 && !interleaved; }
  bool operator==(const AudioFormat&) const = default;
};

// "float32 48000 Hz 1 ch": for logs and test messages.
std::string describe(const AudioFormat& format);

}  // namespace pellory::audio
