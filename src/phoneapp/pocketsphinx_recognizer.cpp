#include <pocketsphinx.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "phoneapp/speech_recognizer.h"

namespace pellory::phoneapp {
namespace {

struct ConfigRelease {
  void operator()(cmd_ln_t* config) const { cmd_ln_free_r(config); }
};
struct DecoderRelease {
  void operator()(ps_decoder_t* decoder) const { ps_free(decoder); }
};
using ConfigPointer = std::unique_ptr<cmd_ln_t, ConfigRelease>;
using DecoderPointer = std::unique_ptr<ps_decoder_t, DecoderRelease>;

std::string hypothesisOf(ps_decoder_t* decoder) {
  int32 score = 0;
  const char* text = ps_get_hyp(decoder, &score);
  return text ? text : "";
}

class PocketsphinxRecognition final : public SpeechRecognition {
 public:
  explicit PocketsphinxRecognition(DecoderPointer decoder) : decoder_(std::move(decoder)) {}

  std::string accept(std::span<const float> samples) override {
    if (finished_) return text_;
    pcm_.resize(samples.size());
    std::transform(samples.begin(), samples.end(), pcm_.begin(), [](float sample) {
      float clipped = std::isfinite(sample) ? std::clamp(sample, -1.0f, 1.0f) : 0.0f;
      return static_cast<int16>(std::lround(clipped * 32767.0f));
    });
    if (!pcm_.empty()) ps_process_raw(decoder_.get(), pcm_.data(), pcm_.size(), FALSE, FALSE);
    text_ = hypothesisOf(decoder_.get());
    return text_;
  }

  std::string finish() override {
    if (!finished_) {
      ps_end_utt(decoder_.get());
      text_ = hypothesisOf(decoder_.get());
      finished_ = true;
    }
    return text_;
  }

 private:
  DecoderPointer decoder_;
  std::vector<int16> pcm_;
  std::string text_;
  bool finished_ = false;
};

class PocketsphinxRecognizer final : public SpeechRecognizer {
 public:
  explicit PocketsphinxRecognizer(ConfigPointer config) : config_(std::move(config)) {}

  Result<std::unique_ptr<SpeechRecognition>> startSession() override {
    DecoderPointer decoder(ps_init(config_.get()));
    if (!decoder) return Error{"the speech recogniser could not load its models"};
    if (ps_start_utt(decoder.get()) < 0) return Error{"the speech recogniser could not start listening"};
    return std::unique_ptr<SpeechRecognition>(std::make_unique<PocketsphinxRecognition>(std::move(decoder)));
  }

 private:
  ConfigPointer config_;
};

}  // namespace

Result<std::unique_ptr<SpeechRecognizer>> openPocketsphinxRecognizer(const SpeechModelFiles& files) {
  std::string acoustic = files.acousticModel.string();
  std::string language = files.languageModel.string();
  std::string dictionary = files.dictionary.string();
  // Live normalisation of the cepstrum, so that partial results come while the speech streams in; 16 of the
  // acoustic model's Gaussians per frame instead of 4, which on spoken requests removes about a third of the
  // word errors at little cost in time.
  ConfigPointer config(cmd_ln_init(nullptr, ps_args(), TRUE, "-hmm", acoustic.c_str(), "-lm",
                                   language.c_str(), "-dict", dictionary.c_str(), "-samprate", "16000",
                                   "-cmn", "live", "-topn", "16", "-logfn", "/dev/null", nullptr));
  if (!config) return Error{"the speech recogniser's settings were refused"};
  auto recognizer = std::make_unique<PocketsphinxRecognizer>(std::move(config));
  // One trial session proves that the models load, so that failures show here rather than mid-conversation.
  if (auto trial = recognizer->startSession(); !trial) return trial.error();
  return std::unique_ptr<SpeechRecognizer>(std::move(recognizer));
}

}  // namespace pellory::phoneapp
