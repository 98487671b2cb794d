#pragma once

#include <set>
#include <string>
#include <string_view>

// Cuts a pronunciation dictionary in the CMU format ("word PH PH …", alternatives as "word(2) …") down to
// the words a language model uses, so that a recogniser loads it in milliseconds.
namespace pellory::phoneapp {

struct CutDictionary {
  std::string text;               // the lines of the words kept, alternatives included, in source order
  std::set<std::string> missing;  // words of the vocabulary the source has no pronunciation for
};

CutDictionary cutPronunciationDictionary(std::string_view source, const std::set<std::string>& vocabulary);

}  // namespace pellory::phoneapp
