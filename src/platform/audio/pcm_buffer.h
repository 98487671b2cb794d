#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "platform/audio/audio_format.h"

namespace pellory::audio {

// A buffer of PCM audio in one format: room for frameCapacity frames, of which the first frameLength
// hold audio. A value; copies are deep.
class PCMBuffer {
 public:
  // The most samples (frames × channels) one buffer holds, 64 MiB of them: over five seconds of the
  // largest microphone's audio, far beyond the fraction of a second a capture or a conversion asks for.
  static constexpr std::size_t kMaximumSamples = std::size_t{16} << 20;
  // nullopt when the format describes no audio, the capacity is 0 or the buffer would hold more than
  // kMaximumSamples (the platform makes no buffer then).
  static std::optional<PCMBuffer> make(const AudioFormat& format, std::uint32_t frameCapacity);

  const AudioFormat& format() const { return format_; }
  std::uint32_t frameCapacity() const { return capacity_; }
  std::uint32_t frameLength() const { return length_; }
  // Lengths beyond the capacity are held at the capacity.
  void setFrameLength(std::uint32_t length);

  // The whole plane of one channel (frameCapacity samples), to fill.
  std::span<float> channel(std::uint32_t index);
  // The frames that hold audio in one channel.
  std::span<const float> samples(std::uint32_t index) const;

 private:
  PCMBuffer(const AudioFormat& format, std::uint32_t capacity);
  AudioFormat format_;
  std::uint32_t capacity_;
  std::uint32_t length_ = 0;
  std::vector<float> planes_;  // channel after channel, capacity_ samples each
};

}  // namespace pellory::audio
