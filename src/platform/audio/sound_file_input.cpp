#include <vector>

#include "platform/audio/file_and_device_inputs.h"
#include "platform/audio/real_time_pacer.h"
#include "platform/audio/sound_file.h"

namespace pellory::audio {
namespace {

class SoundFileInput final : public AudioInput {
 public:
  SoundFileInput(SoundFile file, const SoundFileOptions& options)
      : sound_(std::move(file)), options_(options) {
    if (options_.bufferFrames == 0)
      options_.bufferFrames = static_cast<std::uint32_t>(sound_.info().samplerate / 10);
  }

  AudioFormat format() const override {
    return {.sampleRate = static_cast<double>(sound_.info().samplerate),
            .channelCount = static_cast<std::uint32_t>(sound_.info().channels)};
  }
  std::uint32_t bufferFrames() const override { return options_.bufferFrames; }

  std::optional<AudioError> open() override {
    if (sf_seek(sound_.handle(), 0, SEEK_SET) < 0) {
      return AudioError{"SoundFile", sf_error(sound_.handle()), sf_strerror(sound_.handle())};
    }
    delivered_ = 0;
    pacer_.restart();
    return std::nullopt;
  }

  bool read(PCMBuffer& buffer, std::stop_token stop) override {
    if (stop.stop_requested()) return false;
    const auto channels = static_cast<std::size_t>(sound_.info().channels);
    interleaved_.resize(std::size_t{buffer.frameCapacity()} * channels);
    const sf_count_t frames = sf_readf_float(sound_.handle(), interleaved_.data(), buffer.frameCapacity());
    if (frames <= 0) return false;
    for (std::size_t c = 0; c < channels; ++c) {
      std::span<float> plane = buffer.channel(static_cast<std::uint32_t>(c));
      for (sf_count_t i = 0; i < frames; ++i) plane[i] = interleaved_[i * channels + c];
    }
    buffer.setFrameLength(static_cast<std::uint32_t>(frames));
    delivered_ += static_cast<std::uint64_t>(frames);
    return options_.pacing == Pacing::atOnce ||
           pacer_.waitUntilPlayed(delivered_, sound_.info().samplerate, stop);
  }

  void close() override {}

 private:
  SoundFile sound_;
  SoundFileOptions options_;
  std::vector<float> interleaved_;
  std::uint64_t delivered_ = 0;
  RealTimePacer pacer_;
};

}  // namespace

base::Result<std::shared_ptr<AudioInput>> makeSoundFileInput(const std::filesystem::path& path,
                                                             const SoundFileOptions& options) {
  base::Result<SoundFile> file = SoundFile::open(path);
  if (!file) return file.error();
  return std::shared_ptr<AudioInput>(std::make_shared<SoundFileInput>(std::move(file).value(), options));
}

}  // namespace pellory::audio
