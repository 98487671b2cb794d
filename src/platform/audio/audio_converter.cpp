#include "platform/audio/audio_converter.h"

#include <soxr.h>

#include <algorithm>

namespace pellory::audio {
namespace {

AudioError resamplerError(soxr_error_t message) {
  return AudioError{"soxr", -1, message != nullptr ? message : "resampler failure"};
}

}  // namespace

std::unique_ptr<AudioConverter> AudioConverter::make(const AudioFormat& from, const AudioFormat& to) {
  if (!from.isValid() || !to.isValid() || to.channelCount != 1) return nullptr;
  const soxr_io_spec_t io = soxr_io_spec(SOXR_FLOAT32_I, SOXR_FLOAT32_I);
  const soxr_quality_spec_t quality = soxr_quality_spec(SOXR_HQ, 0);
  const soxr_runtime_spec_t runtime = soxr_runtime_spec(1);
  soxr_error_t error = nullptr;
  soxr_t resampler = soxr_create(from.sampleRate, to.sampleRate, 1, &error, &io, &quality, &runtime);
  if (resampler == nullptr || error != nullptr) {
    soxr_delete(resampler);
    return nullptr;
  }
  return std::unique_ptr<AudioConverter>(new AudioConverter(from, to, resampler));
}

AudioConverter::AudioConverter(const AudioFormat& from, const AudioFormat& to, soxr* resampler)
    : from_(from), to_(to), resampler_(resampler) {}

AudioConverter::~AudioConverter() {
  soxr_delete(resampler_);
}

void AudioConverter::reset() {
  soxr_clear(resampler_);
  soxr_set_io_ratio(resampler_, from_.sampleRate / to_.sampleRate, 0);
  pending_.clear();
}

bool AudioConverter::process(std::span<const float> mono, PCMBuffer& output,
                             std::optional<AudioError>& error) {
  const std::uint32_t written = output.frameLength();
  const std::size_t room = output.frameCapacity() - written;
  std::size_t used = 0;
  std::size_t produced = 0;
  const float* in = mono.empty() ? nullptr : mono.data();
  if (soxr_error_t failure = soxr_process(resampler_, in, mono.size(), &used,
                                          output.channel(0).data() + written, room, &produced)) {
    error = resamplerError(failure);
    return false;
  }
  output.setFrameLength(written + static_cast<std::uint32_t>(produced));
  pending_.assign(mono.begin() + static_cast<std::ptrdiff_t>(std::min(used, mono.size())), mono.end());
  return true;
}

AudioConverter::OutputStatus AudioConverter::convert(PCMBuffer& output, std::optional<AudioError>& error,
                                                     const InputBlock& input) {
  error.reset();
  output.setFrameLength(0);
  if (!(output.format() == to_)) {
    error = AudioError{"AudioConverter", -50, "The output buffer is not of the converter's output format"};
    return OutputStatus::error;
  }
  // Input kept back from the last conversion comes first, so nothing is lost when an output was full.
  if (!pending_.empty()) {
    mono_ = pending_;
    if (!process(mono_, output, error)) return OutputStatus::error;
  }
  while (pending_.empty() && output.frameLength() < output.frameCapacity()) {
    InputStatus status = InputStatus::noDataNow;
    const std::uint32_t wanted = output.frameCapacity() - output.frameLength();
    const PCMBuffer* buffer = input(wanted, status);
    if (status == InputStatus::endOfStream) {
      if (!process({}, output, error)) return OutputStatus::error;
      return OutputStatus::endOfStream;
    }
    if (status == InputStatus::noDataNow || buffer == nullptr) break;
    if (!(buffer->format() == from_)) {
      error = AudioError{"AudioConverter", -50, "The input buffer is not of the converter's input format"};
      return OutputStatus::error;
    }
    if (from_.channelCount == 1) {
      if (!process(buffer->samples(0), output, error)) return OutputStatus::error;
      continue;
    }
    const std::uint32_t frames = buffer->frameLength();
    mono_.assign(buffer->samples(0).begin(), buffer->samples(0).end());
    for (std::uint32_t c = 1; c < from_.channelCount; ++c) {
      std::span<const float> plane = buffer->samples(c);
      for (std::uint32_t i = 0; i < frames; ++i) mono_[i] += plane[i];
    }
    const float scale = 1.0f / static_cast<float>(from_.channelCount);
    for (float& sample : mono_) sample *= scale;
    if (!process(mono_, output, error)) return OutputStatus::error;
  }
  return output.frameLength() > 0 ? OutputStatus::haveData : OutputStatus::inputRanDry;
}

}  // namespace pellory::audio
