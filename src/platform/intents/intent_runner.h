#pragma once

#include <future>
#include <string>

#include "platform/base/result.h"
#include "platform/intents/app_intent.h"

namespace pellory::intents {

// Runs an intent as the platform does when a button's intent fires: perform runs on the general
// execution context (a background thread, not the caller's) and the caller waits for its result.
// An intent with a parameter still unset is refused without running, with an error naming the
// parameter's title key, as the platform refuses to run one.
template <AppIntent Intent>
base::Result<IntentResult> runIntent(const Intent& intent) {
  for (const TextIntentParameter* parameter : intent.parameters()) {
    if (!parameter->value) {
      return base::Error{std::string(Intent::kTypeName) + ": the parameter \"" + parameter->titleKey +
                         "\" has no value"};
    }
  }
  return std::async(std::launch::async, [&intent] { return intent.perform(); }).get();
}

}  // namespace pellory::intents
