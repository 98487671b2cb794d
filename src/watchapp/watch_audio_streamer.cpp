#include "watchapp/watch_audio_streamer.h"

#include <bit>
#include <cmath>
#include <cstring>

#include "platform/runloop/one_shot.h"

namespace pellory::watchapp {

std::string describe(const AudioStreaming::StartError& error) {
  if (std::holds_alternative<AudioStreaming::StreamError>(error)) return "micPermissionDenied";
  return audio::describe(std::get<audio::AudioError>(error));
}

std::string audioChunkBytes(const audio::PCMBuffer& buffer) {
  const std::span<const float> samples = buffer.samples(0);
  std::string bytes(samples.size() * sizeof(float), '\0');
  if constexpr (std::endian::native == std::endian::little) {
    std::memcpy(bytes.data(), samples.data(), bytes.size());
  } else {
    for (std::size_t i = 0; i < samples.size(); ++i) {
      const auto bits = std::bit_cast<std::uint32_t>(samples[i]);
      for (std::size_t b = 0; b < 4; ++b) bytes[4 * i + b] = static_cast<char>((bits >> (8 * b)) & 0xff);
    }
  }
  return bytes;
}

WatchAudioStreamer::WatchAudioStreamer(Environment environment)
    : env_(std::move(environment)), audioEngine_(std::make_unique<audio::AudioEngine>(env_.microphone)) {}

WatchAudioStreamer::~WatchAudioStreamer() {
  stop();
}

runloop::Task<bool> WatchAudioStreamer::requestMicPermission() {
  if (env_.application->recordPermission() == audio::RecordPermission::granted) co_return true;
  runloop::OneShot<bool> answer(*env_.mainQueue);
  env_.application->requestRecordPermission([answer](bool granted) { answer.tryResolve(granted); });
  co_return co_await answer;
}

std::optional<AudioStreaming::StartError> WatchAudioStreamer::start() {
  using audio::AudioSession;
  if (isRunning_) return std::nullopt;
  if (env_.application->recordPermission() != audio::RecordPermission::granted) {
    return StreamError::micPermissionDenied;
  }
  if (auto error = env_.audioSession->setCategory(
          AudioSession::Category::record, AudioSession::Mode::measurement, AudioSession::duckOthers)) {
    return *error;
  }
  if (auto error = env_.audioSession->setActive(true, AudioSession::notifyOthersOnDeactivation))
    return *error;

  audio::AudioInputNode& input = audioEngine_->inputNode();
  const audio::AudioFormat inputFormat = input.outputFormat(kInputBus);
  if (!(inputFormat.sampleRate > 0))
    return audio::AudioError{"WatchAudioStreamer", -1, "Invalid input format"};

  // The converter is in place before the tap can call for it.
  converter_ = audio::AudioConverter::make(inputFormat, targetFormat_);
  const auto requestedFrames = static_cast<std::uint32_t>(inputFormat.sampleRate * kTapSeconds);
  // The tap refers to the streamer without owning it; stop (and so the destructor) removes it, waiting for
  // a call in progress, so no buffer reaches a streamer that is gone.
  (void)input.installTap(kInputBus, requestedFrames, inputFormat,
                         [this](const audio::PCMBuffer& buffer) { convertAndSend(buffer); });
  audioEngine_->prepare();
  if (auto error = audioEngine_->start()) {
    // The tap and converter of this attempt go again, so that a later start installs the one tap afresh in
    // the input format of that moment.
    removeTapAndConverter();
    return *error;
  }
  isRunning_ = true;
  return std::nullopt;
}

void WatchAudioStreamer::stop() {
  if (!isRunning_) return;
  audioEngine_->inputNode().removeTap(kInputBus);
  audioEngine_->stop();
  converter_.reset();
  isRunning_ = false;
}

void WatchAudioStreamer::removeTapAndConverter() {
  audioEngine_->inputNode().removeTap(kInputBus);
  converter_.reset();
}

void WatchAudioStreamer::convertAndSend(const audio::PCMBuffer& buffer) {
  if (!converter_) return;
  const auto capacity = static_cast<std::uint32_t>(
      std::ceil(targetFormat_.sampleRate / buffer.format().sampleRate * buffer.frameLength()));
  std::optional<audio::PCMBuffer> output =
      audio::PCMBuffer::make(targetFormat_, capacity + kExtraOutputFrames);
  if (!output) return;

  bool handedOver = false;
  std::optional<audio::AudioError> error;
  const auto status = converter_->convert(
      *output, error, [&](std::uint32_t, audio::AudioConverter::InputStatus& inputStatus) {
        if (handedOver) {
          inputStatus = audio::AudioConverter::InputStatus::noDataNow;
          return static_cast<const audio::PCMBuffer*>(nullptr);
        }
        handedOver = true;
        inputStatus = audio::AudioConverter::InputStatus::haveData;
        return &buffer;
      });
  if (status == audio::AudioConverter::OutputStatus::error || error) return;
  if (output->frameLength() == 0) return;

  if (!env_.link->isReachable()) return;
  env_.link->sendMessageData(link::Data{audioChunkBytes(*output)}, nullptr, nullptr);
}

}  // namespace pellory::watchapp
