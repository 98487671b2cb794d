#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <stop_token>

#include "platform/audio/audio_error.h"
#include "platform/audio/audio_format.h"
#include "platform/audio/pcm_buffer.h"

namespace pellory::audio {

// What an engine's input node hears: a microphone, a file or a generated signal. It decides its own format
// and buffer size (a tap's requested size does not change them). Called from the engine: format and
// bufferFrames on any thread, the rest on the engine's capture thread between open and close.
class AudioInput {
 public:
  virtual ~AudioInput() = default;
  // The format of the buffers it delivers; sample rate 0 when there is nothing to hear.
  virtual AudioFormat format() const = 0;
  // The frames of each buffer it delivers (the last buffer of a finite input may be shorter).
  virtual std::uint32_t bufferFrames() const = 0;
  // Gets ready to deliver from the start; the error when it cannot.
  virtual std::optional<AudioError> open() = 0;
  // Fills `buffer` (of format() and bufferFrames() capacity) with the next frames and sets its frame length,
  // waiting as long as real time asks; false at the end of the input, on a failure, or once `stop` is
  // requested.
  virtual bool read(PCMBuffer& buffer, std::stop_token stop) = 0;
  virtual void close() = 0;
};

// How a file or a generated signal is delivered: as a microphone would (a buffer when its last frame is
// due), or all at once as fast as the listener takes it.
enum class Pacing { realTime, atOnce };

// The input of a device without a microphone: a format of sample rate 0, and it cannot be opened.
std::shared_ptr<AudioInput> makeNoInput();

}  // namespace pellory::audio
