#include <sndfile.h>

#include <vector>

#include "platform/audio/file_and_device_inputs.h"
#include "platform/audio/real_time_pacer.h"

namespace pellory::audio {
namespace {

class SoundFileInput final : public AudioInput {
 public:
  SoundFileInput(SNDFILE* file, const SF_INFO& info, const SoundFileOptions& options)
      : file_(file), info_(info), options_(options) {
    if (options_.bufferFrames == 0) options_.bufferFrames = static_cast<std::uint32_t>(info.samplerate / 10);
  }
  ~SoundFileInput() override { sf_close(file_); }

  AudioFormat format() const override {
    return {.sampleRate = static_cast<double>(info_.samplerate),
            .channelCount = static_cast<std::uint32_t>(info_.channels)};
  }
  std::uint32_t bufferFrames() const override { return options_.bufferFrames; }

  std::optional<AudioError> open() override {
    if (sf_seek(file_, 0, SEEK_SET) < 0) {
      return AudioError{"SoundFile", sf_error(file_), sf_strerror(file_)};
    }
    delivered_ = 0;
    pacer_.restart();
    return std::nullopt;
  }

  bool read(PCMBuffer& buffer, std::stop_token stop) override {
    if (stop.stop_requested()) return false;
    const auto channels = static_cast<std::size_t>(info_.channels);
    interleaved_.resize(std::size_t{buffer.frameCapacity()} * channels);
    const sf_count_t frames = sf_readf_float(file_, interleaved_.data(), buffer.frameCapacity());
    if (frames <= 0) return false;
    for (std::size_t c = 0; c < channels; ++c) {
      std::span<float> plane = buffer.channel(static_cast<std::uint32_t>(c));
      for (sf_count_t i = 0; i < frames; ++i) plane[i] = interleaved_[i * channels + c];
    }
    buffer.setFrameLength(static_cast<std::uint32_t>(frames));
    delivered_ += static_cast<std::uint64_t>(frames);
    return options_.pacing == Pacing::atOnce || pacer_.waitUntilPlayed(delivered_, info_.samplerate, stop);
  }

  void close() override {}

 private:
  SNDFILE* file_;
  SF_INFO info_;
  SoundFileOptions options_;
  std::vector<float> interleaved_;
  std::uint64_t delivered_ = 0;
  RealTimePacer pacer_;
};

}  // namespace

base::Result<std::shared_ptr<AudioInput>> makeSoundFileInput(const std::filesystem::path& path,
                                                             const SoundFileOptions& options) {
  SF_INFO info{};
  SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
  if (file == nullptr) return base::Error{path.string() + ": " + sf_strerror(nullptr)};
  if (info.samplerate <= 0 || info.channels <= 0) {
    sf_close(file);
    return base::Error{path.string() + ": no audio in the file"};
  }
  return std::shared_ptr<AudioInput>(std::make_shared<SoundFileInput>(file, info, options));
}

}  // namespace pellory::audio
