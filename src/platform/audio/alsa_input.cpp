#include <alsa/asoundlib.h>

#include <cerrno>
#include <vector>

#include "platform/audio/file_and_device_inputs.h"
#include "platform/audio/microphone_limits.h"

namespace pellory::audio {
namespace {

constexpr unsigned kWantedRate = 48000;

AudioError alsaError(int code, const char* what) {
  return AudioError{"ALSA", code, std::string(what) + ": " + snd_strerror(code)};
}

class AlsaInput final : public AudioInput {
 public:
  AlsaInput(snd_pcm_t* pcm, unsigned rate, snd_pcm_uframes_t period)
      : pcm_(pcm), rate_(rate), period_(period) {}
  ~AlsaInput() override { snd_pcm_close(pcm_); }

  AudioFormat format() const override {
    return {.sampleRate = static_cast<double>(rate_), .channelCount = 1};
  }
  std::uint32_t bufferFrames() const override { return static_cast<std::uint32_t>(period_); }

  std::optional<AudioError> open() override {
    if (int rc = snd_pcm_prepare(pcm_); rc < 0) return alsaError(rc, "prepare");
    if (int rc = snd_pcm_start(pcm_); rc < 0) return alsaError(rc, "start");
    return std::nullopt;
  }

  bool read(PCMBuffer& buffer, std::stop_token stop) override {
    while (!stop.stop_requested()) {
      const snd_pcm_sframes_t got = snd_pcm_readi(pcm_, buffer.channel(0).data(), buffer.frameCapacity());
      if (got > 0) {
        buffer.setFrameLength(static_cast<std::uint32_t>(got));
        return true;
      }
      // An overrun (the listener was late) or a suspend: recover and go on; anything else ends capture.
      if (snd_pcm_recover(pcm_, static_cast<int>(got), 1) < 0) return false;
    }
    return false;
  }

  void close() override { snd_pcm_drop(pcm_); }

 private:
  snd_pcm_t* pcm_;
  unsigned rate_;
  snd_pcm_uframes_t period_;
};

}  // namespace

base::Result<std::shared_ptr<AudioInput>> makeAlsaInput(const std::string& deviceName) {
  snd_pcm_t* pcm = nullptr;
  if (int rc = snd_pcm_open(&pcm, deviceName.c_str(), SND_PCM_STREAM_CAPTURE, 0); rc < 0) {
    return base::Error{"ALSA device " + deviceName + ": " + snd_strerror(rc)};
  }
  snd_pcm_hw_params_t* params = nullptr;
  snd_pcm_hw_params_alloca(&params);
  unsigned rate = kWantedRate;
  snd_pcm_uframes_t period = kWantedRate / 10;
  int dir = 0;
  int rc = snd_pcm_hw_params_any(pcm, params);
  if (rc >= 0) rc = snd_pcm_hw_params_set_access(pcm, params, SND_PCM_ACCESS_RW_INTERLEAVED);
  if (rc >= 0) rc = snd_pcm_hw_params_set_format(pcm, params, SND_PCM_FORMAT_FLOAT_LE);
  if (rc >= 0) rc = snd_pcm_hw_params_set_channels(pcm, params, 1);
  if (rc >= 0) rc = snd_pcm_hw_params_set_rate_near(pcm, params, &rate, &dir);
  if (rc >= 0) rc = snd_pcm_hw_params_set_period_size_near(pcm, params, &period, &dir);
  if (rc >= 0) rc = snd_pcm_hw_params(pcm, params);
  if (rc >= 0) rc = snd_pcm_hw_params_get_period_size(params, &period, &dir);
  if (rc < 0 || rate == 0 || period == 0) {
    snd_pcm_close(pcm);
    return base::Error{"ALSA device " + deviceName + " cannot capture mono float audio: " + snd_strerror(rc)};
  }
  // A device is held to what a microphone is as a file is, and its buffers to a second of audio.
  if (base::Status fits = checkMicrophoneFormat(rate, 1); !fits || period > rate) {
    snd_pcm_close(pcm);
    return base::Error{
        "ALSA device " + deviceName + ": " +
        (fits ? "period of " + std::to_string(period) + " frames: at most a second" : fits.error().message)};
  }
  return std::shared_ptr<AudioInput>(std::make_shared<AlsaInput>(pcm, rate, period));
}

}  // namespace pellory::audio
