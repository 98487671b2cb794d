#pragma once

#include <string>
#include <string_view>

namespace pellory::daymodel {

// True when text is well-formed UTF-8 (no overlong forms, surrogates or code points above U+10FFFF).
bool isWellFormedUtf8(std::string_view text);
// The length of the longest well-formed start of text: where its first ill-formed (or, at the end,
// unfinished) sequence begins, or its size when there is none.
std::size_t wellFormedUtf8Prefix(std::string_view text);
// The text with every ill-formed sequence replaced by U+FFFD, as Unicode recommends.
std::string withReplacementCharacters(std::string_view text);
// True when text holds a UTF-16 surrogate written as UTF-8 (ED A0…BF …). In text whose bytes were already
// checked, only an unpaired "\uD800"…"\uDFFF" escape that a JSON reader decoded can put one there; no
// well-formed text holds it, and writing it back would change it.
bool holdsEncodedSurrogate(std::string_view text);

}  // namespace pellory::daymodel
