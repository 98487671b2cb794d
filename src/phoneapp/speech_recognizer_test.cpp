#include "phoneapp/speech_recognizer.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "phoneapp/testing/synthesized_speech.h"
#include "platform/base/test_folder.h"

namespace pellory::phoneapp {
namespace {

namespace fs = std::filesystem;

constexpr std::size_t kChunkFrames = 3200;  // what the watch sends for 0.2 s of audio

class SpeechRecognizerTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    folder_ = new base::TestFolder;
    auto files = prepareRequestSpeechModel(SpeechModelSources::debian(), folder_->path());
    ASSERT_TRUE(files) << files.error().message;
    auto recognizer = openPocketsphinxRecognizer(*files);
    ASSERT_TRUE(recognizer) << recognizer.error().message;
    recognizer_ = recognizer->release();
  }
  static void TearDownTestSuite() {
    delete recognizer_;
    delete folder_;
  }

  struct Heard {
    std::vector<std::string> partials;  // each distinct text seen while streaming
    std::string final;
  };
  static Heard recognize(const std::string& sentence) {
    auto samples = testing::synthesizeSpeech(sentence, folder_->path());
    EXPECT_TRUE(samples) << samples.error().message;
    auto session = recognizer_->startSession();
    EXPECT_TRUE(session) << session.error().message;
    Heard heard;
    std::span<const float> audio(*samples);
    for (std::size_t at = 0; at < audio.size(); at += kChunkFrames) {
      std::string text = (*session)->accept(audio.subspan(at, std::min(kChunkFrames, audio.size() - at)));
      if (!text.empty() && (heard.partials.empty() || heard.partials.back() != text))
        heard.partials.push_back(text);
    }
    heard.final = (*session)->finish();
    return heard;
  }

  static base::TestFolder* folder_;
  static SpeechRecognizer* recognizer_;
};
base::TestFolder* SpeechRecognizerTest::folder_ = nullptr;
SpeechRecognizer* SpeechRecognizerTest::recognizer_ = nullptr;

// Synthetic speech is not a person: most words must come through, not every one.
TEST_F(SpeechRecognizerTest, RecognisesMostWordsOfShortSpokenRequests) {
  std::size_t words = 0;
  std::size_t errors = 0;
  std::string log;
  for (const char* sentence :
       {"call mom on friday", "go running every monday and wednesday", "water the plants today",
        "read a book every weekend", "meditate every day", "buy milk tomorrow"}) {
    Heard heard = recognize(sentence);
    words += testing::wordCount(sentence);
    errors += testing::wordErrors(sentence, heard.final);
    log += std::string(sentence) + " -> " + heard.final + "\n";
    EXPECT_FALSE(heard.partials.empty()) << "no partial text while streaming " << sentence;
  }
  EXPECT_LE(static_cast<double>(errors) / static_cast<double>(words), 1.0 / 3) << log;
}

TEST_F(SpeechRecognizerTest, FinishIsFinalAndSilenceGivesNoWords) {
  auto session = recognizer_->startSession();
  ASSERT_TRUE(session);
  std::vector<float> silence(16000, 0.0f);
  EXPECT_EQ((*session)->accept(silence), "");
  EXPECT_EQ((*session)->finish(), "");
  auto speech = testing::synthesizeSpeech("buy milk", folder_->path());
  ASSERT_TRUE(speech);
  EXPECT_EQ((*session)->accept(*speech), "") << "a finished session hears nothing more";
}

TEST(SpeechModel, MissingModelsAreReportedInPlainWords) {
  base::TestFolder folder;
  const fs::path& cache = folder.path();
  auto noAcoustic =
      prepareRequestSpeechModel({cache / "nowhere", SpeechModelSources::debian().genericDictionary}, cache);
  ASSERT_FALSE(noAcoustic);
  EXPECT_EQ(noAcoustic.error().message, "no English acoustic model at " + (cache / "nowhere").string());
  auto noDictionary =
      prepareRequestSpeechModel({SpeechModelSources::debian().acousticModel, cache / "none.dict"}, cache);
  ASSERT_FALSE(noDictionary);
  EXPECT_EQ(noDictionary.error().message,
            "no English pronunciation dictionary at " + (cache / "none.dict").string());
}

fs::perms accessOf(const fs::path& path) {
  return fs::status(path).permissions() & fs::perms::all;
}

// The cache is the owner's alone, and one that earlier versions left open to all is narrowed when it is used.
TEST(SpeechModel, IsBuiltOnceOwnerOnlyAndFoundInTheCacheAfterwards) {
  base::TestFolder folder;
  const fs::path& cache = folder.path();
  fs::permissions(cache, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                             fs::perms::others_read | fs::perms::others_exec);
  auto first = prepareRequestSpeechModel(SpeechModelSources::debian(), cache);
  ASSERT_TRUE(first) << first.error().message;
  EXPECT_EQ(accessOf(cache), fs::perms::owner_all);
  EXPECT_EQ(accessOf(first->languageModel), fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_EQ(accessOf(first->dictionary), fs::perms::owner_read | fs::perms::owner_write);
  fs::permissions(first->languageModel, fs::perms::others_read, fs::perm_options::add);
  auto builtAt = fs::last_write_time(first->languageModel);
  auto second = prepareRequestSpeechModel(SpeechModelSources::debian(), cache);
  ASSERT_TRUE(second);
  EXPECT_EQ(second->languageModel, first->languageModel);
  EXPECT_EQ(fs::last_write_time(second->languageModel), builtAt);
  EXPECT_EQ(accessOf(second->languageModel), fs::perms::owner_read | fs::perms::owner_write);
  std::size_t files = 0;
  for (const auto& entry : fs::directory_iterator(cache)) files += entry.is_regular_file() ? 1 : 0;
  EXPECT_EQ(files, 2u) << "no temporary file is left behind";
}

TEST(SpeechRecognizer, ModelsThatDoNotLoadAreReportedInPlainWords) {
  base::TestFolder folder;
  std::ofstream(folder.path() / "broken.lm") << "not a language model\n";
  std::ofstream(folder.path() / "broken.dict") << "milk M IH L K\n";
  auto recognizer = openPocketsphinxRecognizer({SpeechModelSources::debian().acousticModel,
                                                folder.path() / "broken.lm", folder.path() / "broken.dict"});
  ASSERT_FALSE(recognizer);
  EXPECT_EQ(recognizer.error().message, "the speech recogniser could not load its models");
}

}  // namespace
}  // namespace pellory::phoneapp
