#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

#include "platform/audio/audio_error.h"
#include "platform/audio/audio_input.h"
#include "platform/audio/pcm_buffer.h"

namespace pellory::audio {

// The node through which an engine's input is heard. One tap per bus; the tap's block is called for every
// captured buffer on the engine's capture thread, never on the main thread. Operations are safe from any
// thread; removeTap waits for a call of the block in progress, so once it returns the block runs no more.
class AudioInputNode {
 public:
  using TapBlock = std::function<void(const PCMBuffer& buffer)>;

  explicit AudioInputNode(std::shared_ptr<AudioInput> input) : input_(std::move(input)) {}

  // The format the node delivers on bus 0 (the input's); sample rate 0 on any other bus or without input.
  AudioFormat outputFormat(std::uint32_t bus) const;
  // Installs the tap. `bufferSize` is only a request: buffers come in the input's own size. Refused (false,
  // nothing changes) when the bus has a tap already, the bus is not 0, or the format is not the node's output
  // format — the platform stops the program in those cases.
  bool installTap(std::uint32_t bus, std::uint32_t bufferSize, const AudioFormat& format, TapBlock block);
  void removeTap(std::uint32_t bus);

  bool hasTap(std::uint32_t bus) const;
  // Inspection for tests and tools: taps installed so far, and the buffer size the last one asked for.
  std::size_t tapsInstalled() const;
  std::uint32_t requestedBufferSize() const;

 private:
  friend class AudioEngine;
  void deliver(const PCMBuffer& buffer);

  std::shared_ptr<AudioInput> input_;
  mutable std::mutex mutex_;  // held while the block runs
  TapBlock tap_;
  std::size_t tapsInstalled_ = 0;
  std::uint32_t requestedBufferSize_ = 0;
};

// An audio engine with one input node. start opens the input and runs a capture thread of its own that
// reads buffers and hands them to the input node's tap; stop ends that thread. Call its operations from
// one thread (the main thread); the capture thread is internal.
class AudioEngine {
 public:
  explicit AudioEngine(std::shared_ptr<AudioInput> input);
  ~AudioEngine();
  AudioEngine(const AudioEngine&) = delete;
  AudioEngine& operator=(const AudioEngine&) = delete;

  AudioInputNode& inputNode() { return node_; }
  // Nothing to prepare on a host; kept so that callers read as on the platform.
  void prepare() {}
  // nullopt once capture runs (at once when it runs already); the input's error otherwise.
  std::optional<AudioError> start();
  // Stops capture and waits for the capture thread; nothing when not running.
  void stop();
  bool isRunning() const { return capture_.joinable(); }

  // Tools and tests: waits until the input has delivered everything it has (a file, a finite signal) or
  // capture has been stopped.
  void waitUntilInputEnds();

 private:
  void capture(std::stop_token stop);

  std::shared_ptr<AudioInput> input_;
  AudioInputNode node_;
  std::mutex endMutex_;
  std::condition_variable ended_;
  bool inputEnded_ = true;
  std::jthread capture_;
};

}  // namespace pellory::audio
