#include <algorithm>
#include <cmath>
#include <vector>

#include "phoneapp/pocketsphinx_library.h"
#include "phoneapp/speech_recognizer.h"

namespace pellory::phoneapp {
namespace {

struct ConfigRelease {
  const PocketsphinxLibrary* ps;
  void operator()(cmd_ln_t* config) const { ps->freeConfiguration(config); }
};
struct DecoderRelease {
  const PocketsphinxLibrary* ps;
  void operator()(ps_decoder_t* decoder) const { ps->freeDecoder(decoder); }
};
using ConfigPointer = std::unique_ptr<cmd_ln_t, ConfigRelease>;
using DecoderPointer = std::unique_ptr<ps_decoder_t, DecoderRelease>;

std::string hypothesisOf(const PocketsphinxLibrary& ps, ps_decoder_t* decoder) {
  int32 score = 0;
  const char* text = ps.hypothesis(decoder, &score);
  return text ? text : "";
}

class PocketsphinxRecognition final : public SpeechRecognition {
 public:
  PocketsphinxRecognition(const PocketsphinxLibrary& ps, DecoderPointer decoder, cmd_ln_t* finalConfig)
      : ps_(ps), decoder_(std::move(decoder)), finalConfig_(finalConfig) {}

  std::string accept(std::span<const float> samples) override {
    if (finished_) return text_;
    pcm_.resize(samples.size());
    std::transform(samples.begin(), samples.end(), pcm_.begin(), [](float sample) {
      float clipped = std::isfinite(sample) ? std::clamp(sample, -1.0f, 1.0f) : 0.0f;
      return static_cast<int16>(std::lround(clipped * 32767.0f));
    });
    if (!pcm_.empty()) ps_.processRaw(decoder_.get(), pcm_.data(), pcm_.size(), FALSE, FALSE);
    if (utterance_.size() + pcm_.size() <= kSecondPassLimit) {
      utterance_.insert(utterance_.end(), pcm_.begin(), pcm_.end());
    } else {
      secondPass_ = false;
    }
    text_ = hypothesisOf(ps_, decoder_.get());
    return text_;
  }

  std::string finish() override {
    if (!finished_) {
      ps_.endUtterance(decoder_.get());
      text_ = hypothesisOf(ps_, decoder_.get());
      // The streamed pass normalises the audio with an estimate that is poor for the first second; a
      // second pass over the whole utterance, normalised as a whole, loses about a third fewer words.
      // That pass is also more thorough (see openPocketsphinxRecognizer).
      DecoderPointer thorough(secondPass_ && !utterance_.empty() ? ps_.makeDecoder(finalConfig_) : nullptr,
                              DecoderRelease{&ps_});
      if (thorough && ps_.startUtterance(thorough.get()) >= 0) {
        ps_.processRaw(thorough.get(), utterance_.data(), utterance_.size(), FALSE, TRUE);
        ps_.endUtterance(thorough.get());
        std::string whole = hypothesisOf(ps_, thorough.get());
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

  const PocketsphinxLibrary& ps_;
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
  PocketsphinxRecognizer(const PocketsphinxLibrary& ps, ConfigPointer streaming, ConfigPointer thorough)
      : ps_(ps), streaming_(std::move(streaming)), thorough_(std::move(thorough)) {}

  base::Result<std::unique_ptr<SpeechRecognition>> startSession() override {
    DecoderPointer decoder(ps_.makeDecoder(streaming_.get()), DecoderRelease{&ps_});
    if (!decoder) return base::Error{"the speech recogniser could not load its models"};
    if (ps_.startUtterance(decoder.get()) < 0)
      return base::Error{"the speech recogniser could not start listening"};
    return std::unique_ptr<SpeechRecognition>(
        std::make_unique<PocketsphinxRecognition>(ps_, std::move(decoder), thorough_.get()));
  }

 private:
  const PocketsphinxLibrary& ps_;
  ConfigPointer streaming_;
  ConfigPointer thorough_;
};

}  // namespace

base::Result<std::unique_ptr<SpeechRecognizer>> openPocketsphinxRecognizer(const SpeechModelFiles& files) {
  base::Result<const PocketsphinxLibrary*> library = PocketsphinxLibrary::load();
  if (!library) return library.error();
  const PocketsphinxLibrary& ps = **library;
  std::string acoustic = files.acousticModel.string();
  std::string language = files.languageModel.string();
  std::string dictionary = files.dictionary.string();
  // Dither: audio with stretches of exact digital silence (synthetic speech, a muted microphone) otherwise
  // yields frames of no energy at all, which throw the normalisation off and cost about half the words.
  // The streamed pass, which only feeds partial texts, evaluates 4 of the acoustic model's Gaussians per
  // frame; the final pass 32, which on spoken requests removes about half the word errors.
  auto configure = [&](const char* gaussians) {
    return ConfigPointer(
        ps.configure(nullptr, ps.arguments(), TRUE, "-hmm", acoustic.c_str(), "-lm", language.c_str(),
                     "-dict", dictionary.c_str(), "-samprate", "16000", "-topn", gaussians, "-dither", "yes",
                     "-seed", "1", "-logfn", "/dev/null", nullptr),
        ConfigRelease{&ps});
  };
  ConfigPointer streaming = configure("4");
  ConfigPointer thorough = configure("32");
  if (!streaming || !thorough) return base::Error{"the speech recogniser's settings were refused"};
  auto recognizer = std::make_unique<PocketsphinxRecognizer>(ps, std::move(streaming), std::move(thorough));
  // One trial session proves that the models load, so that failures show here rather than mid-conversation.
  if (auto trial = recognizer->startSession(); !trial) return trial.error();
  return std::unique_ptr<SpeechRecognizer>(std::move(recognizer));
}

}  // namespace pellory::phoneapp
