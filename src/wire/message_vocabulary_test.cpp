#include "wire/message_vocabulary.h"

#include <gtest/gtest.h>

#include <string>

namespace pellory::wire {
namespace {

// The texts are the wire format both ends and every stored message rely on, so they are spelled out here
// once more, independently of the constants.
TEST(MessageVocabulary, KeysAreSpelledAsOnTheWire) {
  const struct {
    const char* key;
    const char* onTheWire;
  } cases[] = {
      {key::action, "action"},
      {key::objectID, "objectID"},
      {key::dayKey, "dayKey"},
      {key::aiText, "aiText"},
      {key::aiItemsJSON, "aiItemsJSON"},
      {key::locale, "locale"},
      {key::widgetSharablePayload, "widgetSharablePayload"},
      {key::transcript, "transcript"},
      {key::isFinal, "isFinal"},
      {key::aiResultJSON, "aiResultJSON"},
      {key::aiError, "aiError"},
      {key::speechReady, "speechReady"},
      {key::speechError, "speechError"},
      {key::speechStopped, "speechStopped"},
      {key::error, "error"},
  };
  for (const auto& [constant, onTheWire] : cases) EXPECT_EQ(std::string(constant), onTheWire);
}

TEST(MessageVocabulary, ActionTextsRoundTripAndMatchExactly) {
  const struct {
    Action action;
    const char* onTheWire;
  } cases[] = {
      {Action::toggleTask, "toggleTask"},
      {Action::toggleGoalToday, "toggleGoalToday"},
      {Action::toggleGoalDay, "toggleGoalDay"},
      {Action::aiGenerate, "aiGenerate"},
      {Action::aiAddAll, "aiAddAll"},
      {Action::startSpeech, "startSpeech"},
      {Action::stopSpeech, "stopSpeech"},
      {Action::transcript, "transcript"},
      {Action::requestSharable, "requestSharable"},
  };
  for (const auto& [action, onTheWire] : cases) {
    EXPECT_EQ(std::string(text(action)), onTheWire);
    EXPECT_EQ(actionNamed(onTheWire), action) << onTheWire;
  }
  for (const char* other : {"ToggleTask", "toggletask", "", "toggleTask "}) {
    EXPECT_EQ(actionNamed(other), std::nullopt) << other;
  }
}

}  // namespace
}  // namespace pellory::wire
