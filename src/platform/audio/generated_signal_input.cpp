#include "platform/audio/generated_signal_input.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "platform/audio/real_time_pacer.h"

namespace pellory::audio {
namespace {

class GeneratedSignalInput final : public AudioInput {
 public:
  explicit GeneratedSignalInput(const GeneratedSignal& signal) : signal_(signal) {}

  AudioFormat format() const override {
    return {.sampleRate = signal_.sampleRate, .channelCount = signal_.channelCount};
  }
  std::uint32_t bufferFrames() const override { return signal_.bufferFrames; }

  std::optional<AudioError> open() override {
    if (signal_.refuseOpen) return signal_.refuseOpen;
    next_ = 0;
    pacer_.restart();
    return std::nullopt;
  }

  bool read(PCMBuffer& buffer, std::stop_token stop) override {
    if (stop.stop_requested()) return false;
    std::uint64_t frames = std::min<std::uint64_t>(buffer.frameCapacity(), signal_.bufferFrames);
    if (signal_.totalFrames) frames = std::min(frames, *signal_.totalFrames - next_);
    if (frames == 0) return false;
    for (std::uint32_t c = 0; c < buffer.format().channelCount; ++c) {
      std::span<float> plane = buffer.channel(c);
      for (std::uint64_t i = 0; i < frames; ++i) plane[i] = generatedSample(signal_, next_ + i);
    }
    buffer.setFrameLength(static_cast<std::uint32_t>(frames));
    next_ += frames;
    return signal_.pacing == Pacing::atOnce || pacer_.waitUntilPlayed(next_, signal_.sampleRate, stop);
  }

  void close() override {}

 private:
  GeneratedSignal signal_;
  std::uint64_t next_ = 0;
  RealTimePacer pacer_;
};

class NoInput final : public AudioInput {
 public:
  AudioFormat format() const override { return {.sampleRate = 0, .channelCount = 1}; }
  std::uint32_t bufferFrames() const override { return 0; }
  std::optional<AudioError> open() override {
    return AudioError{kOSStatusErrorDomain, kSessionCannotStartRecording, "No microphone"};
  }
  bool read(PCMBuffer&, std::stop_token) override { return false; }
  void close() override {}
};

}  // namespace

float generatedSample(const GeneratedSignal& signal, std::uint64_t n) {
  // The phase is reduced per period so that long runs keep their precision.
  const double period = signal.sampleRate / signal.frequency;
  const double phase = std::fmod(static_cast<double>(n), period) / period;
  return signal.amplitude * static_cast<float>(std::sin(2 * std::numbers::pi * phase));
}

std::shared_ptr<AudioInput> makeGeneratedSignalInput(const GeneratedSignal& signal) {
  return std::make_shared<GeneratedSignalInput>(signal);
}

std::shared_ptr<AudioInput> makeNoInput() {
  return std::make_shared<NoInput>();
}

}  // namespace pellory::audio
