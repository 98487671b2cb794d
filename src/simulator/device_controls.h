#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "platform/calendar/instant.h"

namespace pellory::simulator {

// What a tester changes about the simulated devices: the devices' clock, the appearance, the locale,
// whether the phone is in reach, and how its AI service answers.
struct DeviceControls {
  // The devices' clock runs from this instant on, as the system clock does (none: the system clock).
  struct SetClock {
    calendar::Instant setTo;
    std::chrono::steady_clock::time_point setAt;
    bool operator==(const SetClock&) const = default;
  };
  std::optional<SetClock> clock;
  std::string appearance = "dark";
  std::string locale = "en_US.UTF-8";
  bool phoneReachable = true;
  std::string aiAnswer = "proposals";

  bool operator==(const DeviceControls&) const = default;

  // The devices' "now" at the given steady time.
  calendar::Instant now(std::chrono::steady_clock::time_point at = std::chrono::steady_clock::now()) const;
};

// The locales the page offers: English, German, Arabic (another script, digits and direction) and Thai
// (the Buddhist calendar).
const std::vector<std::string>& offeredLocales();
// The answer modes of the phone's AI service (`pellory phone serve --ai-answer`).
const std::vector<std::string>& offeredAIAnswers();

// The calendar options every device command of one run gets: --now (when the clock is set) and --locale.
std::vector<std::string> calendarArguments(const DeviceControls& controls);

}  // namespace pellory::simulator
