#include <algorithm>
#include <cmath>
#include <sstream>

#include "platform/audio/audio_error.h"
#include "platform/audio/audio_format.h"
#include "platform/audio/pcm_buffer.h"

namespace pellory::audio {

std::string describe(const AudioError& error) {
  return "\"" + error.description + "\" (" + error.domain + " " + std::to_string(error.code) + ")";
}

std::string describe(const AudioFormat& format) {
  std::ostringstream out;
  out << "float32 " << format.sampleRate << " Hz " << format.channelCount << " ch"
      << (format.interleaved ? " interleaved" : "");
  return out.str();
}

std::optional<PCMBuffer> PCMBuffer::make(const AudioFormat& format, std::uint32_t frameCapacity) {
  if (!format.isValid() || frameCapacity == 0) return std::nullopt;
  if (format.channelCount > kMaximumSamples / frameCapacity) return std::nullopt;
  return PCMBuffer(format, frameCapacity);
}

PCMBuffer::PCMBuffer(const AudioFormat& format, std::uint32_t capacity)
    : format_(format), capacity_(capacity), planes_(std::size_t{capacity} * format.channelCount, 0.0f) {}

void PCMBuffer::setFrameLength(std::uint32_t length) {
  length_ = std::min(length, capacity_);
}

std::span<float> PCMBuffer::channel(std::uint32_t index) {
  return std::span<float>(planes_).subspan(std::size_t{index} * capacity_, capacity_);
}

std::span<const float> PCMBuffer::samples(std::uint32_t index) const {
  return std::span<const float>(planes_).subspan(std::size_t{index} * capacity_, length_);
}

}  // namespace pellory::audio
