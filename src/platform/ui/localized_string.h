#pragma once

#include <string>
#include <variant>
#include <vector>

#include "platform/ui/environment.h"

namespace pellory::ui {

// An argument of a localised format: "%lld" takes an integer, "%@" a text.
using FormatArgument = std::variant<long long, std::string>;

// A text of the deliverable's string table, named by its key, with the arguments of its format. It
// stays a key until a view is laid out, so that an archived view is localised by its host.
struct LocalizedString {
  std::string key;
  std::vector<FormatArgument> arguments{};
};

// The key looked up with the environment's preferred languages, then formatted with the arguments.
std::string localizedString(const std::string& key, const std::vector<FormatArgument>& arguments,
                            const Environment& environment);

}  // namespace pellory::ui
