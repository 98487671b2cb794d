#pragma once

#include <filesystem>

#include "platform/base/result.h"

// The files a recogniser of spoken requests loads: an acoustic model of English, the language model of
// requests for tasks and habits (estimated from request_corpus.h), and the pronunciations of its words.
namespace pellory::phoneapp {

struct SpeechModelSources {
  std::filesystem::path acousticModel;      // a folder holding mdef, means, variances, feat.params, …
  std::filesystem::path genericDictionary;  // a CMU pronunciation dictionary of English

  // Debian's pocketsphinx-en-us: /usr/share/pocketsphinx/model/en-us/{en-us, cmudict-en-us.dict}.
  static SpeechModelSources debian();
};

struct SpeechModelFiles {
  std::filesystem::path acousticModel;
  std::filesystem::path languageModel;  // ARPA text
  std::filesystem::path dictionary;     // the generic dictionary cut to the language model's words
};

// The model files for the sources, built into cacheFolder on first use and found there afterwards (named
// after a hash of the corpus and of the generic dictionary's size and time, so a change rebuilds them;
// written to a temporary name and renamed, so a reader never sees half a file).
// Fails with a plain sentence when the acoustic model or the dictionary is missing or unreadable, when the
// dictionary lacks a word of the corpus, or when the cache cannot be written. Thread: any; two processes
// preparing at once both end with whole files.
base::Result<SpeechModelFiles> prepareRequestSpeechModel(const SpeechModelSources& sources,
                                                         const std::filesystem::path& cacheFolder);

}  // namespace pellory::phoneapp
