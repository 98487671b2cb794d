#include "phoneapp/pronunciation_dictionary.h"

namespace pellory::phoneapp {

CutDictionary cutPronunciationDictionary(std::string_view source, const std::set<std::string>& vocabulary) {
  CutDictionary cut;
  std::set<std::string> found;
  for (std::size_t start = 0; start < source.size();) {
    std::size_t end = source.find('\n', start);
    if (end == std::string_view::npos) end = source.size();
    std::string_view line = source.substr(start, end - start);
    start = end + 1;
    std::string_view entry = line.substr(0, line.find_first_of(" \t"));
    std::string word(entry.substr(0, entry.find('(')));
    if (word.empty() || !vocabulary.count(word)) continue;
    cut.text.append(line).append("\n");
    found.insert(word);
  }
  for (const std::string& word : vocabulary) {
    if (!found.count(word)) cut.missing.insert(word);
  }
  return cut;
}

}  // namespace pellory::phoneapp
