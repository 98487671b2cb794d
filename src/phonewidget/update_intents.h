#pragma once

#include <chrono>
#include <string>
#include <vector>

#include "platform/intents/app_intent.h"

namespace pellory::phonewidget {

// The intent a task row runs: a light haptic tap, the task's completion flipped in the shared snapshot,
// then every widget timeline of the device reloaded. The platform runs perform on its general
// execution context. A flip that cannot be written for a reason that may pass (the suite locked by other
// writers, a full disk) is tried again, with longer and longer pauses, for as long as the intent's time
// budget allows (kIntentTimeBudget); its last failure is then perform's.
struct UpdateTaskIntent {
  static constexpr const char* kTypeName = "UpdateTaskIntent";
  static constexpr const char* kTitleKey = "Toogle task intent";

  // The row's objectIDString; unset in an intent made without arguments.
  intents::TextIntentParameter coreDataObjectID{"coreDataObjectID", std::nullopt};

  UpdateTaskIntent() = default;
  explicit UpdateTaskIntent(std::string coreDataObjectID);

  std::vector<const intents::TextIntentParameter*> parameters() const { return {&coreDataObjectID}; }
  base::Result<intents::IntentResult> perform() const;
  bool operator==(const UpdateTaskIntent&) const = default;
};

// As UpdateTaskIntent, for a goal row: today's entry of the goal is flipped.
struct UpdateGoalIntent {
  static constexpr const char* kTypeName = "UpdateGoalIntent";
  static constexpr const char* kTitleKey = "Toogle goal intent";

  intents::TextIntentParameter coreDataObjectID{"coreDataObjectID", std::nullopt};

  UpdateGoalIntent() = default;
  explicit UpdateGoalIntent(std::string coreDataObjectID);

  std::vector<const intents::TextIntentParameter*> parameters() const { return {&coreDataObjectID}; }
  base::Result<intents::IntentResult> perform() const;
  bool operator==(const UpdateGoalIntent&) const = default;
};

// How long a toggle intent may spend on its write, tries and pauses included: a tap that has not
// reached the snapshot by then is reported, not left to run on.
inline constexpr std::chrono::seconds kIntentTimeBudget{30};

static_assert(intents::AppIntent<UpdateTaskIntent>);
static_assert(intents::AppIntent<UpdateGoalIntent>);

}  // namespace pellory::phonewidget
