#pragma once

#include <cstddef>
#include <string_view>

namespace pellory::base {

// Unicode's White_Space characters: tab, the line breaks (LF, VT, FF, CR, NEL, LS, PS) and the space
// separators (space, no-break space, ogham space mark, the en … hair spaces, narrow no-break space,
// medium mathematical space, ideographic space). Nothing else: a zero-width space or a byte-order mark
// is not white space.
bool isWhiteSpace(char32_t codePoint);

// The length in bytes of the white-space character that starts `utf8`, 0 when it starts otherwise
// (also when it is empty or starts with a malformed sequence, which is never taken for a blank).
std::size_t whiteSpaceAtStart(std::string_view utf8);
// The same for the character that ends `utf8`.
std::size_t whiteSpaceAtEnd(std::string_view utf8);

// `utf8` without its leading and trailing white space; empty when it holds nothing else.
std::string_view trimmedWhiteSpace(std::string_view utf8);

}  // namespace pellory::base
