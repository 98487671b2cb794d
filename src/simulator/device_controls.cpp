#include "simulator/device_controls.h"

#include "platform/calendar/instant_text.h"

namespace pellory::simulator {

calendar::Instant DeviceControls::now(std::chrono::steady_clock::time_point at) const {
  if (!clock)
    return std::chrono::time_point_cast<std::chrono::microseconds>(std::chrono::system_clock::now());
  return clock->setTo + std::chrono::duration_cast<std::chrono::microseconds>(at - clock->setAt);
}

const std::vector<std::string>& offeredLocales() {
  static const std::vector<std::string> locales = {"en_US.UTF-8", "de_DE.UTF-8", "ar_EG.UTF-8",
                                                   "th_TH.UTF-8"};
  return locales;
}

const std::vector<std::string>& offeredAIAnswers() {
  static const std::vector<std::string> modes = {
      "proposals",  "no-answer",  "late-answer",      "malformed-result", "result-as-text",
      "error-text", "rate-limit", "generation-error", "phone-busy",       "nothing-found"};
  return modes;
}

std::vector<std::string> calendarArguments(const DeviceControls& controls) {
  std::vector<std::string> arguments = {"--locale", controls.locale};
  if (controls.clock)
    arguments.insert(arguments.end(), {"--now", calendar::formatInstantToTheSecond(controls.now())});
  return arguments;
}

}  // namespace pellory::simulator
