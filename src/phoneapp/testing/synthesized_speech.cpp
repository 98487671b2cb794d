#include "phoneapp/testing/synthesized_speech.h"

#include <sndfile.h>
#include <soxr.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <sstream>

extern char** environ;

namespace pellory::phoneapp::testing {
namespace {

constexpr double kTargetRate = 16000;

std::vector<std::string> wordsOf(std::string_view text) {
  std::vector<std::string> words;
  std::istringstream in{std::string(text)};
  for (std::string word; in >> word;) words.push_back(word);
  return words;
}

base::Status runEspeak(std::string_view text, const std::filesystem::path& wav) {
  std::string program = "espeak-ng";
  std::string voice = "en-us";
  std::string spoken(text);
  std::string output = wav.string();
  std::vector<char*> argv = {program.data(), const_cast<char*>("-v"), voice.data(),  const_cast<char*>("-w"),
                             output.data(),  const_cast<char*>("--"), spoken.data(), nullptr};
  pid_t child = 0;
  if (posix_spawnp(&child, program.c_str(), nullptr, nullptr, argv.data(), environ) != 0) {
    return base::Error{"espeak-ng cannot be run"};
  }
  int status = 0;
  if (waitpid(child, &status, 0) < 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    return base::Error{"espeak-ng failed"};
  }
  return {};
}

}  // namespace

base::Result<std::vector<float>> synthesizeSpeech(std::string_view text,
                                                  const std::filesystem::path& workFolder) {
  std::filesystem::path wav = workFolder / "speech.wav";
  if (base::Status spoken = runEspeak(text, wav); !spoken) return spoken.error();
  SF_INFO info{};
  SNDFILE* file = sf_open(wav.c_str(), SFM_READ, &info);
  if (!file) return base::Error{"cannot read " + wav.string()};
  std::vector<float> interleaved(static_cast<std::size_t>(info.frames * info.channels));
  sf_count_t frames = sf_readf_float(file, interleaved.data(), info.frames);
  sf_close(file);
  std::vector<float> mono(static_cast<std::size_t>(frames));
  for (std::size_t i = 0; i < mono.size(); ++i)
    mono[i] = interleaved[i * static_cast<std::size_t>(info.channels)];

  std::vector<float> resampled(static_cast<std::size_t>(mono.size() * kTargetRate / info.samplerate) + 64);
  std::size_t produced = 0;
  soxr_error_t error = soxr_oneshot(info.samplerate, kTargetRate, 1, mono.data(), mono.size(), nullptr,
                                    resampled.data(), resampled.size(), &produced, nullptr, nullptr, nullptr);
  if (error) return base::Error{std::string("resampling failed: ") + error};
  resampled.resize(produced);
  return resampled;
}

std::size_t wordErrors(std::string_view reference, std::string_view hypothesis) {
  std::vector<std::string> expected = wordsOf(reference);
  std::vector<std::string> heard = wordsOf(hypothesis);
  std::vector<std::size_t> row(heard.size() + 1);
  for (std::size_t j = 0; j < row.size(); ++j) row[j] = j;
  for (std::size_t i = 1; i <= expected.size(); ++i) {
    std::size_t diagonal = row[0];
    row[0] = i;
    for (std::size_t j = 1; j <= heard.size(); ++j) {
      std::size_t above = row[j];
      row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (expected[i - 1] == heard[j - 1] ? 0 : 1)});
      diagonal = above;
    }
  }
  return row.back();
}

std::size_t wordCount(std::string_view text) {
  return wordsOf(text).size();
}

double wordErrorRate(std::string_view reference, std::string_view hypothesis) {
  std::size_t words = wordCount(reference);
  if (words == 0) return hypothesis.empty() ? 0.0 : 1.0;
  return static_cast<double>(wordErrors(reference, hypothesis)) / static_cast<double>(words);
}

}  // namespace pellory::phoneapp::testing
