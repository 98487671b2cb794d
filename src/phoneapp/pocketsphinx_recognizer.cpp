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
  PocketsphinxRecognition(DecoderPointer decoder, cmd_ln_t* finalConfig)
      : decoder_(std::move(decoder)), finalConfig_(finalConfig) {}

  std::string accept(std::span<const float> samples) override {
    if (finished_) return text_;
    pcm_.resize(samples.size());
    std::transform(samples.begin(), samples.end(), pcm_.begin(), [](float sample) {
      float clipped = std::isfinite(sample) ? std::clamp(sample, -1.0f, 1.0f) : 0.0f;
      return static_cast<int16>(std::lround(clipped * 32767.0f));
    });
    if (!pcm_.empty()) ps_process_raw(decoder_.get(), pcm_.data(), pcm_.size(), FALSE, FALSE);
    if (utterance_.size() + pcm_.size() <= kSecondPassLimit) {
      utterance_.insert(utterance_.end(), pcm_.begin(), pcm_.end());
    } else {
      secondPass_ = false;
    }
    text_ = hypothesisOf(decoder_.get());
    return text_;
  }

  std::string finish() override {
    if (!finished_) {
      ps_end_utt(decoder_.get());
      text_ = hypothesisOf(decoder_.get());
      // The streamed pass normalises the audio with an estimate that is poor for the first second; a
      // second pass over the whole utterance, normalised as a whole, loses about a third fewer words.
      // That pass is also more thorough (see openPocketsphinxRecognizer).
      DecoderPointer thorough(secondPass_ && !utterance_.empty() ? ps_init(finalConfig_) : nullptr);
      if (thorough && ps_start_utt(thorough.get()) >= 0) {
        ps_process_raw(thorough.get(), utterance_.data(), utterance_.size(), FALSE, TRUE);
        ps_end_utt(thorough.get());
        std::string whole = hypothesisOf(thorough.get());
        if (!whole.empty()) text_ = whole;
      }
      utterance_ = {};
      finished_ = true;
    }
    return text_;
  }

 private:
  // Up to 20 s of speech are kept for the second pass, which then takes well under the 3 s a stop may take.
  static constexpr std::size_t kSecondPassLimit = 20 * 16000;

  DecoderPointer decoder_;
  cmd_ln_t* finalConfig_;  // owned by the recognizer, which outlives its sessions
  std::vector<int16> pcm_;
  std::vector<int16> utterance_;
  std::string text_;
  bool secondPass_ = true;
  bool finished_ = false;
};

class PocketsphinxRecognizer final : public SpeechRecognizer {
 public:
  PocketsphinxRecognizer(ConfigPointer streaming, ConfigPointer thorough)
      : streaming_(std::move(streaming)), thorough_(std::move(thorough)) {}

  Result<std::unique_ptr<SpeechRecognition>> startSession() override {
    DecoderPointer decoder(ps_init(streaming_.get()));
    if (!decoder) return Error{"the speech recogniser could not load its models"};
    if (ps_start_utt(decoder.get()) < 0) return Error{"the speech recogniser could not start listening"};
    return std::unique_ptr<SpeechRecognition>(
        std::make_unique<PocketsphinxRecognition>(std::move(decoder), thorough_.get()));
  }

 private:
  ConfigPointer streaming_;
  ConfigPointer thorough_;
};

}  // namespace

Result<std::unique_ptr<SpeechRecognizer>> openPocketsphinxRecognizer(const SpeechModelFiles& files) {
  std::string acoustic = files.acousticModel.string();
  std::string language = files.languageModel.string();
  std::string dictionary = files.dictionary.string();
  // Dither: audio with stretches of exact digital silence (synthetic speech, a muted microphone) otherwise
  // yields frames of no energy at all, which throw the normalisation off and cost about half the words.
  // The streamed pass, which only feeds partial texts, evaluates 4 of the acoustic model's Gaussians per
  // frame; the final pass 32, which on spoken requests removes about half the word errors.
  auto configure = [&](const char* gaussians) {
    return ConfigPointer(cmd_ln_init(nullptr, ps_args(), TRUE, "-hmm", acoustic.c_str(), "-lm",
                                     language.c_str(), "-dict", dictionary.c_str(), "-samprate", "16000",
                                     "-topn", gaussians, "-dither", "yes", "-seed", "1", "-logfn",
                                     "/dev/null", nullptr));
  };
  ConfigPointer streaming = configure("4");
  ConfigPointer thorough = configure("32");
  if (!streaming || !thorough) return Error{"the speech recogniser's settings were refused"};
  auto recognizer = std::make_unique<PocketsphinxRecognizer>(std::move(streaming), std::move(thorough));
  // One trial session proves that the models load, so that failures show here rather than mid-conversation.
  if (auto trial = recognizer->startSession(); !trial) return trial.error();
  return std::unique_ptr<SpeechRecognizer>(std::move(recognizer));
}

}  // namespace pellory::phoneapp
