#pragma once

#include <condition_variable>
#include <deque>
#include <mutex>
#include <vector>

#include "platform/audio/audio_input.h"
#include "platform/audio/real_time_pacer.h"

namespace pellory::audio {

// The microphone of a host that speaks to the watch: it hears each utterance said into it once, in the
// order said, mono at 48 kHz in buffers of 0.1 s. Paced in real time it hears silence between utterances,
// as a microphone in a quiet room would; delivered at once it hands utterances over as fast as the engine
// takes them and waits, delivering nothing, in between. say and heardAll are safe from any thread.
class UtteranceInput final : public AudioInput {
 public:
  static constexpr double kSampleRate = 48000;
  static constexpr std::uint32_t kBufferFrames = 4800;

  explicit UtteranceInput(Pacing pacing) : pacing_(pacing) {}

  // Samples at kSampleRate, heard after everything said before.
  void say(const std::vector<float>& samples);
  // Whether everything said has been delivered and the engine has come back for more since the last
  // buffer of it (so it is done with that buffer).
  bool heardAll() const;

  AudioFormat format() const override { return {.sampleRate = kSampleRate, .channelCount = 1}; }
  std::uint32_t bufferFrames() const override { return kBufferFrames; }
  std::optional<AudioError> open() override;
  bool read(PCMBuffer& buffer, std::stop_token stop) override;
  void close() override {}

 private:
  const Pacing pacing_;
  mutable std::mutex mutex_;
  std::condition_variable_any said_;
  std::deque<float> pending_;
  bool heardAll_ = true;
  std::uint64_t delivered_ = 0;
  RealTimePacer pacer_;
};

}  // namespace pellory::audio
