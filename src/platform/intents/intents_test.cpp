#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sstream>
#include <thread>

#include "platform/intents/intent_runner.h"
#include "platform/intents/system_sound_services.h"

namespace pellory::intents {
namespace {

TEST(HostSoundServices, RecordsEverySoundAndShowsWhatItFeelsLike) {
  std::ostringstream shown;
  HostSoundServices sounds(&shown);
  for (SystemSoundID sound : {kPeekSoundID, SystemSoundID{1520}, SystemSoundID{1521}, SystemSoundID{1000}}) {
    sounds.playAlertSound(sound);
  }
  EXPECT_THAT(sounds.played(), ::testing::ElementsAre(1519, 1520, 1521, 1000));
  EXPECT_EQ(shown.str(),
            "sound 1519 played (tap)\nsound 1520 played (strong tap)\nsound 1521 played (tap tap tap)\n"
            "sound 1000 played\n");
}

// Records where perform ran and with which value.
struct EchoIntent {
  static constexpr const char* kTypeName = "EchoIntent";
  static constexpr const char* kTitleKey = "Echo intent";
  TextIntentParameter text{"text", std::nullopt};
  std::thread::id* performedOn = nullptr;
  std::string* performedWith = nullptr;

  std::vector<const TextIntentParameter*> parameters() const { return {&text}; }
  base::Result<IntentResult> perform() const {
    *performedOn = std::this_thread::get_id();
    *performedWith = *text.value;
    return IntentResult{};
  }
};

TEST(RunIntent, PerformsOnABackgroundThreadWithTheGivenValue) {
  std::thread::id performedOn;
  std::string performedWith;
  const EchoIntent intent{{"text", "G1"}, &performedOn, &performedWith};
  const base::Result<IntentResult> result = runIntent(intent);
  ASSERT_TRUE(result.ok());
  EXPECT_NE(performedOn, std::this_thread::get_id());
  EXPECT_EQ(performedWith, "G1");
}

TEST(RunIntent, RefusesAnIntentWithAnUnsetParameterWithoutPerforming) {
  std::thread::id performedOn;
  std::string performedWith = "untouched";
  const EchoIntent intent{{"text", std::nullopt}, &performedOn, &performedWith};
  const base::Result<IntentResult> result = runIntent(intent);
  ASSERT_FALSE(result.ok());
  EXPECT_EQ(result.error().message, "EchoIntent: the parameter \"text\" has no value");
  EXPECT_EQ(performedWith, "untouched");
}

}  // namespace
}  // namespace pellory::intents
