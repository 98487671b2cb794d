#include "platform/audio/audio_engine.h"

namespace pellory::audio {

AudioFormat AudioInputNode::outputFormat(std::uint32_t bus) const {
  if (bus != 0 || !input_) return {.sampleRate = 0, .channelCount = 1};
  return input_->format();
}

bool AudioInputNode::installTap(std::uint32_t bus, std::uint32_t bufferSize, const AudioFormat& format,
                                TapBlock block) {
  if (bus != 0 || !(format == outputFormat(0))) return false;
  const std::lock_guard lock(mutex_);
  if (tap_) return false;
  tap_ = std::move(block);
  ++tapsInstalled_;
  requestedBufferSize_ = bufferSize;
  return true;
}

void AudioInputNode::removeTap(std::uint32_t bus) {
  if (bus != 0) return;
  const std::lock_guard lock(mutex_);
  tap_ = nullptr;
}

bool AudioInputNode::hasTap(std::uint32_t bus) const {
  const std::lock_guard lock(mutex_);
  return bus == 0 && tap_ != nullptr;
}

std::size_t AudioInputNode::tapsInstalled() const {
  const std::lock_guard lock(mutex_);
  return tapsInstalled_;
}

std::uint32_t AudioInputNode::requestedBufferSize() const {
  const std::lock_guard lock(mutex_);
  return requestedBufferSize_;
}

void AudioInputNode::deliver(const PCMBuffer& buffer) {
  const std::lock_guard lock(mutex_);
  if (tap_) tap_(buffer);
}

AudioEngine::AudioEngine(std::shared_ptr<AudioInput> input) : input_(input), node_(std::move(input)) {}

AudioEngine::~AudioEngine() {
  stop();
}

std::optional<AudioError> AudioEngine::start() {
  if (isRunning()) return std::nullopt;
  if (!input_ || !input_->format().isValid()) {
    return AudioError{kOSStatusErrorDomain, kSessionCannotStartRecording, "The input has no audio format"};
  }
  if (auto error = input_->open()) return error;
  {
    const std::lock_guard lock(endMutex_);
    inputEnded_ = false;
  }
  capture_ = std::jthread([this](std::stop_token stop) { capture(stop); });
  return std::nullopt;
}

void AudioEngine::stop() {
  if (!isRunning()) return;
  capture_.request_stop();
  capture_.join();
  capture_ = {};
  input_->close();
}

void AudioEngine::waitUntilInputEnds() {
  std::unique_lock lock(endMutex_);
  ended_.wait(lock, [this] { return inputEnded_; });
}

void AudioEngine::capture(std::stop_token stop) {
  const AudioFormat format = input_->format();
  const std::uint32_t frames = input_->bufferFrames();
  while (!stop.stop_requested()) {
    std::optional<PCMBuffer> buffer = PCMBuffer::make(format, frames);
    if (!buffer || !input_->read(*buffer, stop)) break;
    node_.deliver(*buffer);
  }
  {
    const std::lock_guard lock(endMutex_);
    inputEnded_ = true;
  }
  ended_.notify_all();
}

}  // namespace pellory::audio
