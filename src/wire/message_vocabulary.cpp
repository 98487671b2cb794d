#include "wire/message_vocabulary.h"

#include <array>

namespace pellory::wire {
namespace {

constexpr std::array kActionTexts = {"toggleTask", "toggleGoalToday", "toggleGoalDay",
                                     "aiGenerate", "aiAddAll",        "startSpeech",
                                     "stopSpeech", "transcript",      "requestSharable"};

}  // namespace

const char* text(Action action) {
  return kActionTexts[static_cast<std::size_t>(action)];
}

std::optional<Action> actionNamed(std::string_view text) {
  for (std::size_t i = 0; i < kActionTexts.size(); ++i) {
    if (text == kActionTexts[i]) return static_cast<Action>(i);
  }
  return std::nullopt;
}

}  // namespace pellory::wire
