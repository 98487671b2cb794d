#include "phoneapp/speech_model.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>

#include "phoneapp/bigram_language_model.h"
#include "phoneapp/pronunciation_dictionary.h"
#include "phoneapp/request_corpus.h"
#include "platform/storage/private_files.h"

namespace pellory::phoneapp {
namespace {

namespace fs = std::filesystem;

std::uint64_t fnv1a(std::string_view text, std::uint64_t hash = 14695981039346656037ull) {
  for (char c : text) hash = (hash ^ static_cast<unsigned char>(c)) * 1099511628211ull;
  return hash;
}

// Earlier versions left the cache folder and its files open to every user. What it holds derives from files
// anyone may read, so a cache folder of the user's own is narrowed to the owner rather than refused. Only
// the folder itself and the files in it: the folders around it are not this cache's to change.
void narrowEarlierCache(const fs::path& folder) {
  struct stat info {};
  if (::lstat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != ::geteuid()) return;
  if ((info.st_mode & 077) != 0) (void)::chmod(folder.c_str(), 0700);
  std::error_code error;
  for (const fs::directory_entry& entry : fs::directory_iterator(folder, error)) {
    if (::lstat(entry.path().c_str(), &info) == 0 && S_ISREG(info.st_mode) && info.st_uid == ::geteuid() &&
        (info.st_mode & 077) != 0)
      (void)::chmod(entry.path().c_str(), 0600);
  }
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
  narrowEarlierCache(cacheFolder);
  SpeechModelFiles files{sources.acousticModel, cacheFolder / (std::string(name) + ".lm"),
                         cacheFolder / (std::string(name) + ".dict")};
  if (fs::is_regular_file(files.languageModel, error) && fs::is_regular_file(files.dictionary, error))
    return files;

  auto generic = storage::readFileContent(sources.genericDictionary);
  if (!generic) return generic.error();
  CutDictionary cut = cutPronunciationDictionary(*generic, vocabularyOf(corpus));
  if (!cut.missing.empty()) {
    return base::Error{"the pronunciation dictionary has no entry for \"" + *cut.missing.begin() + "\""};
  }
  if (base::Status made = storage::makePrivateFolders(cacheFolder); !made) return made.error();
  if (base::Status written = storage::replaceFileContent(files.dictionary, cut.text); !written)
    return written.error();
  if (base::Status written =
          storage::replaceFileContent(files.languageModel, estimateArpaBigramModel(corpus));
      !written) {
    return written.error();
  }
  return files;
}

}  // namespace pellory::phoneapp
