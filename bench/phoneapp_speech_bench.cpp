// Recognition of a dozen spoken requests (espeak-ng, resampled to 16 kHz, streamed in 0.2 s chunks):
// counters "word_error_rate" of the final texts over all of them and "audio_s_per_s" (seconds of audio
// recognised per second of processing, for the streamed pass alone and for both passes); the generic model
// of Debian's pocketsphinx-en-us is the baseline. Also the time to start
// one fresh session of each.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <vector>

#include "phoneapp/speech_recognizer.h"
#include "phoneapp/testing/synthesized_speech.h"

namespace {

namespace fs = std::filesystem;
using namespace pellory::phoneapp;

const std::vector<std::string> kRequests = {"buy milk tomorrow",
                                            "call mom on friday",
                                            "meditate every day",
                                            "go running every monday and wednesday",
                                            "water the plants today",
                                            "pay the bills on the fifth of march",
                                            "remind me to walk the dog tonight",
                                            "read a book every weekend",
                                            "study english on weekdays",
                                            "visit grandma in three days",
                                            "i need to clean the kitchen this evening",
                                            "take vitamins daily and call dad on sunday"};

fs::path workFolder() {
  fs::path folder = fs::temp_directory_path() / "pellory-speech-bench";
  fs::create_directories(folder);
  return folder;
}

struct Spoken {
  std::string text;
  std::vector<float> samples;
};

const std::vector<Spoken>& spokenRequests() {
  static const std::vector<Spoken> spoken = [] {
    std::vector<Spoken> all;
    for (const std::string& text : kRequests) {
      auto samples = testing::synthesizeSpeech(text, workFolder());
      if (samples) all.push_back({text, *samples});
    }
    return all;
  }();
  return spoken;
}

SpeechRecognizer* recognizer(bool generic) {
  static std::unique_ptr<SpeechRecognizer> models[2];
  auto& slot = models[generic ? 1 : 0];
  if (!slot) {
    SpeechModelSources sources = SpeechModelSources::debian();
    SpeechModelFiles files;
    if (generic) {
      fs::path root = sources.genericDictionary.parent_path();
      files = {sources.acousticModel, root / "en-us.lm.bin", sources.genericDictionary};
    } else if (auto prepared = prepareRequestSpeechModel(sources, workFolder() / "models")) {
      files = *prepared;
    }
    if (auto opened = openPocketsphinxRecognizer(files)) slot = std::move(*opened);
  }
  return slot.get();
}

void BM_RecogniseSpokenRequests(benchmark::State& state) {
  SpeechRecognizer* models = recognizer(state.range(0) == 1);
  const auto& spoken = spokenRequests();
  if (!models || spoken.size() != kRequests.size()) {
    state.SkipWithError("speech models or espeak-ng not available");
    return;
  }
  // range(1) == 1: only the streamed pass is timed (what must keep up with the microphone).
  bool streamedOnly = state.range(1) == 1;
  std::size_t words = 0, errors = 0, samples = 0;
  for (auto _ : state) {
    for (const Spoken& request : spoken) {
      auto session = models->startSession();
      std::span<const float> audio(request.samples);
      for (std::size_t at = 0; at < audio.size(); at += 3200) {
        benchmark::DoNotOptimize(
            (*session)->accept(audio.subspan(at, std::min<std::size_t>(3200, audio.size() - at))));
      }
      if (streamedOnly) state.PauseTiming();
      std::string heard = (*session)->finish();
      if (streamedOnly) state.ResumeTiming();
      words += testing::wordCount(request.text);
      errors += testing::wordErrors(request.text, heard);
      samples += audio.size();
    }
  }
  state.counters["word_error_rate"] = static_cast<double>(errors) / static_cast<double>(words);
  state.counters["audio_s_per_s"] =
      benchmark::Counter(static_cast<double>(samples) / 16000.0, benchmark::Counter::kIsRate);
  state.SetLabel(std::string(state.range(0) == 1 ? "generic model" : "request model") +
                 (streamedOnly ? ", streamed pass" : ", streamed and final pass"));
}
BENCHMARK(BM_RecogniseSpokenRequests)
    ->Args({0, 0})
    ->Args({0, 1})
    ->Args({1, 0})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2);

void BM_StartSession(benchmark::State& state) {
  SpeechRecognizer* models = recognizer(state.range(0) == 1);
  if (!models) {
    state.SkipWithError("speech models not available");
    return;
  }
  for (auto _ : state) benchmark::DoNotOptimize(models->startSession());
  state.SetLabel(state.range(0) == 1 ? "generic model" : "request model");
}
BENCHMARK(BM_StartSession)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
