#pragma once

#include <memory>

#include "platform/audio/audio_converter.h"
#include "platform/audio/audio_engine.h"
#include "platform/audio/audio_session.h"
#include "platform/audio/record_permission.h"
#include "platform/link/session.h"
#include "platform/runloop/task_queue.h"
#include "watchapp/audio_streaming.h"

namespace pellory::watchapp {

// Captures the watch microphone, converts what it hears to 16 kHz mono 32-bit float and sends every
// converted buffer at once to the phone as one binary data message (the samples in little-endian order,
// no header). Chunks are dropped, never buffered, while the phone is unreachable. start, stop and
// isRunning run on the main thread; convertAndSend runs on the engine's capture thread.
class WatchAudioStreamer final : public AudioStreaming {
 public:
  struct Environment {
    runloop::TaskQueue* mainQueue = nullptr;         // where requestMicPermission resumes
    audio::AudioApplication* application = nullptr;  // the record permission
    audio::AudioSession* audioSession = nullptr;     // the application's shared audio session
    std::shared_ptr<audio::AudioInput> microphone;   // what the engine's input node hears
    link::Session* link = nullptr;
  };

  static constexpr double kTargetSampleRate = 16000;
  static constexpr std::uint32_t kInputBus = 0;
  static constexpr double kTapSeconds = 0.2;
  static constexpr std::uint32_t kExtraOutputFrames = 64;

  explicit WatchAudioStreamer(Environment environment);
  // Stops capture first: no buffer reaches the streamer once it is gone.
  ~WatchAudioStreamer() override;
  WatchAudioStreamer(const WatchAudioStreamer&) = delete;
  WatchAudioStreamer& operator=(const WatchAudioStreamer&) = delete;

  runloop::Task<bool> requestMicPermission() override;
  // Fails with micPermissionDenied before the audio session is touched; with the session's error; with
  // ("WatchAudioStreamer", -1, "Invalid input format") when the input's sample rate is not above 0; or
  // with the engine's error, after which the streamer is stopped again with no tap and no converter left.
  std::optional<StartError> start() override;
  void stop() override;
  bool isRunning() const override { return isRunning_; }

  // One captured buffer: converted and sent, or dropped (no converter, a failed conversion, no output, the
  // phone unreachable). Capture thread only.
  void convertAndSend(const audio::PCMBuffer& buffer);

  const audio::AudioFormat& targetFormat() const { return targetFormat_; }
  audio::AudioEngine& audioEngine() { return *audioEngine_; }

 private:
  void removeTapAndConverter();

  Environment env_;
  std::unique_ptr<audio::AudioEngine> audioEngine_;
  std::unique_ptr<audio::AudioConverter> converter_;
  audio::AudioFormat targetFormat_{.sampleRate = kTargetSampleRate, .channelCount = 1};
  bool isRunning_ = false;
};

// The bytes of one audio chunk: the frames of channel 0, each a little-endian IEEE-754 float.
std::string audioChunkBytes(const audio::PCMBuffer& buffer);

}  // namespace pellory::watchapp
