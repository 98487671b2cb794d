#pragma once

#include <optional>
#include <variant>

#include "platform/audio/audio_error.h"
#include "platform/runloop/task.h"

namespace pellory::watchapp {

// What the AI creation flow needs of voice capture: the microphone permission, and capture switched on and
// off. Called on the main thread. WatchAudioStreamer is the real one; the flow's tests use a scripted one.
class AudioStreaming {
 public:
  enum class StreamError { micPermissionDenied };
  // Why start failed: permission, or the audio platform's error (session, engine, or the bad input format).
  using StartError = std::variant<StreamError, audio::AudioError>;

  virtual ~AudioStreaming() = default;
  // Whether recording is granted, asking the user when it is undetermined; resumes on the main queue.
  virtual runloop::Task<bool> requestMicPermission() = 0;
  // nullopt once capture runs (at once when it runs already).
  virtual std::optional<StartError> start() = 0;
  // Capture off; nothing when it is off.
  virtual void stop() = 0;
  virtual bool isRunning() const = 0;
};

// "micPermissionDenied", or the audio error as `"Invalid input format" (WatchAudioStreamer -1)`.
std::string describe(const AudioStreaming::StartError& error);

}  // namespace pellory::watchapp
