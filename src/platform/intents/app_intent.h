#pragma once

#include <concepts>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/result.h"

namespace pellory::intents {

// A text parameter of an app intent: its title, given as a string-table key, and its value, unset until
// a caller gives one.
struct TextIntentParameter {
  std::string titleKey;
  std::optional<std::string> value;

  bool operator==(const TextIntentParameter&) const = default;
};

// The empty result of an intent: no value, no dialog.
struct IntentResult {
  bool operator==(const IntentResult&) const = default;
};

// An app intent: a value with a type name, a title (a string-table key), its parameters and a perform
// step. The platform runs perform on its general execution context, never on the main thread. A perform
// that did not do its job says why, and the host shows the failure.
template <class Intent>
concept AppIntent = requires(const Intent& intent) {
  { Intent::kTypeName } -> std::convertible_to<std::string_view>;
  { Intent::kTitleKey } -> std::convertible_to<std::string_view>;
  { intent.parameters() } -> std::same_as<std::vector<const TextIntentParameter*>>;
  { intent.perform() } -> std::same_as<base::Result<IntentResult>>;
};

}  // namespace pellory::intents
