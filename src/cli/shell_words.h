#pragma once

#include <string>
#include <vector>

namespace pellory::cli {

// The words as one line a POSIX shell reads back as the same words: a word of letters, digits and
// `@%+=:,./_-` stays as it is, any other is put in single quotes (a quote inside becomes '\''), and the
// empty word is ''. The words are joined by single spaces.
std::string shellWords(const std::vector<std::string>& words);

}  // namespace pellory::cli
