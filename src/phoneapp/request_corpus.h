#pragma once

#include <string>
#include <vector>

// Sentences of the kind people say to ask for tasks and habits, made from the words the request rules
// understand (request_vocabulary.h): an opening or none, a title from a list of everyday activities, and a
// day or a repetition, sometimes two requests joined with "and". The speech recogniser's language model is
// estimated from them.
namespace pellory::phoneapp {

// The same sentences every time, in lower case, words separated by single spaces, no punctuation.
std::vector<std::string> requestCorpus();

// The everyday activities the corpus is made of ("buy milk", "call mom", …).
const std::vector<std::string>& corpusTitles();

}  // namespace pellory::phoneapp
