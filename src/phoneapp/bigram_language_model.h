#pragma once

#include <set>
#include <string>
#include <vector>

// A bigram language model estimated from sentences, written in the ARPA text format that speech
// recognisers read. Estimation: absolute discounting (D = 0.5) of seen bigrams with back-off to the
// unigram distribution; sentence marks "<s>" and "</s>" are added around every sentence.
namespace pellory::phoneapp {

// Sentences are words separated by spaces. An empty list gives a model of the sentence marks only.
std::string estimateArpaBigramModel(const std::vector<std::string>& sentences);

// The distinct words of the sentences, without sentence marks.
std::set<std::string> vocabularyOf(const std::vector<std::string>& sentences);

}  // namespace pellory::phoneapp
