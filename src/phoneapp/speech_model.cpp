#include "phoneapp/speech_model.h"

#include <unistd.h>

#include <cstdint>
#include <fstream>
#include <sstream>

#include "phoneapp/bigram_language_model.h"
#include "phoneapp/pronunciation_dictionary.h"
#include "phoneapp/request_corpus.h"

namespace pellory::phoneapp {
namespace {

namespace fs = std::filesystem;

std::uint64_t fnv1a(std::string_view text, std::uint64_t hash = 14695981039346656037ull) {
  for (char c : text) hash = (hash ^ static_cast<unsigned char>(c)) * 1099511628211ull;
  return hash;
}

base::Result<std::string> readWholeFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return base::Error{"cannot read " + path.string()};
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

base::Status writeWholeFile(const fs::path& path, const std::string& text) {
  // A name of our own per process, so that two processes preparing at once never share a temporary file.
  fs::path temporary = path;
  temporary += ".tmp" + std::to_string(::getpid());
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out << text;
    if (!out.flush()) return base::Error{"cannot write " + temporary.string()};
  }
  std::error_code error;
  fs::rename(temporary, path, error);
  if (error) return base::Error{"cannot write " + path.string() + ": " + error.message()};
  return {};
}

}  // namespace

SpeechModelSources SpeechModelSources::debian() {
  fs::path root = "/usr/share/pocketsphinx/model/en-us";
  return {root / "en-us", root / "cmudict-en-us.dict"};
}

base::Result<SpeechModelFiles> prepareRequestSpeechModel(const SpeechModelSources& sources,
                                                         const fs::path& cacheFolder) {
  std::error_code error;
  if (!fs::is_regular_file(sources.acousticModel / "mdef", error)) {
    return base::Error{"no English acoustic model at " + sources.acousticModel.string()};
  }
  auto dictionarySize = fs::file_size(sources.genericDictionary, error);
  if (error)
    return base::Error{"no English pronunciation dictionary at " + sources.genericDictionary.string()};
  auto dictionaryTime = fs::last_write_time(sources.genericDictionary, error).time_since_epoch().count();

  std::vector<std::string> corpus = requestCorpus();
  std::uint64_t key = fnv1a(std::to_string(dictionarySize) + "/" + std::to_string(dictionaryTime));
  for (const std::string& sentence : corpus) key = fnv1a(sentence + "\n", key);
  char name[32];
  std::snprintf(name, sizeof name, "requests-%016llx", static_cast<unsigned long long>(key));
  SpeechModelFiles files{sources.acousticModel, cacheFolder / (std::string(name) + ".lm"),
                         cacheFolder / (std::string(name) + ".dict")};
  if (fs::is_regular_file(files.languageModel, error) && fs::is_regular_file(files.dictionary, error))
    return files;

  auto generic = readWholeFile(sources.genericDictionary);
  if (!generic) return generic.error();
  CutDictionary cut = cutPronunciationDictionary(*generic, vocabularyOf(corpus));
  if (!cut.missing.empty()) {
    return base::Error{"the pronunciation dictionary has no entry for \"" + *cut.missing.begin() + "\""};
  }
  fs::create_directories(cacheFolder, error);
  if (error) return base::Error{"cannot create " + cacheFolder.string() + ": " + error.message()};
  if (base::Status written = writeWholeFile(files.dictionary, cut.text); !written) return written.error();
  if (base::Status written = writeWholeFile(files.languageModel, estimateArpaBigramModel(corpus)); !written) {
    return written.error();
  }
  return files;
}

}  // namespace pellory::phoneapp
