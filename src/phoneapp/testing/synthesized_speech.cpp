#include "phoneapp/testing/synthesized_speech.h"

#include <algorithm>
#include <sstream>

#include "platform/audio/spoken_sound.h"

namespace pellory::phoneapp::testing {
namespace {

constexpr double kTargetRate = 16000;

std::vector<std::string> wordsOf(std::string_view text) {
  std::vector<std::string> words;
  std::istringstream in{std::string(text)};
  for (std::string word; in >> word;) words.push_back(word);
  return words;
}

}  // namespace

base::Result<std::vector<float>> synthesizeSpeech(std::string_view text,
                                                  const std::filesystem::path& workFolder) {
  const std::filesystem::path wav = workFolder / "speech.wav";
  if (base::Status spoken = audio::speakIntoSoundFile(text, wav); !spoken) return spoken.error();
  return audio::readMonoSamples(wav, kTargetRate);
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
