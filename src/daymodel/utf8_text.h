#pragma once

#include <string>
#include <string_view>

namespace pellory {

// True when text is well-formed UTF-8 (no overlong forms, surrogates or code points above U+10FFFF).
bool isWellFormedUtf8(std::string_view text);
// The text with every ill-formed sequence replaced by U+FFFD, as Unicode recommends.
std::string withReplacementCharacters(std::string_view text);

}  // namespace pellory
