#pragma once

#include <string>
#include <string_view>

namespace pellory::daymodel {

// Appends text as a JSON string literal: quoted, with `"`, `\` and control characters escaped and
// everything else (UTF-8 included) as it is.
void appendJsonString(std::string& out, std::string_view text);

}  // namespace pellory::daymodel
