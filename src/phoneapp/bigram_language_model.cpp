#include "phoneapp/bigram_language_model.h"

#include <cmath>
#include <cstdio>
#include <map>
#include <sstream>

namespace pellory::phoneapp {
namespace {

constexpr double kDiscount = 0.5;
constexpr const char* kStart = "<s>";
constexpr const char* kEnd = "</s>";

std::vector<std::string> wordsOf(const std::string& sentence) {
  std::vector<std::string> words;
  std::istringstream in(sentence);
  for (std::string word; in >> word;) words.push_back(word);
  return words;
}

std::string log10Text(double probability) {
  char text[32];
  std::snprintf(text, sizeof text, "%.6f", probability > 0 ? std::log10(probability) : -99.0);
  return text;
}

}  // namespace

std::set<std::string> vocabularyOf(const std::vector<std::string>& sentences) {
  std::set<std::string> words;
  for (const std::string& sentence : sentences) {
    for (std::string& word : wordsOf(sentence)) words.insert(std::move(word));
  }
  return words;
}

std::string estimateArpaBigramModel(const std::vector<std::string>& sentences) {
  std::map<std::string, double> unigrams;  // ordered, so the file is the same every time
  std::map<std::string, std::map<std::string, double>> bigrams;
  double tokens = 0;
  for (const std::string& sentence : sentences) {
    std::string previous = kStart;
    std::vector<std::string> words = wordsOf(sentence);
    words.push_back(kEnd);
    for (const std::string& word : words) {
      unigrams[word] += 1;
      bigrams[previous][word] += 1;
      tokens += 1;
      previous = word;
    }
  }
  unigrams.try_emplace(kEnd, 0);
  auto unigramProbability = [&](const std::string& word) {
    return tokens > 0 ? unigrams[word] / tokens : 0.0;
  };

  // Back-off weight of a history: the mass the discount freed, spread over the words never seen after it.
  std::map<std::string, double> backoff;
  std::size_t bigramCount = 0;
  for (const auto& [history, followers] : bigrams) {
    double historyCount = 0;
    double unigramMassSeen = 0;
    for (const auto& [word, count] : followers) {
      historyCount += count;
      unigramMassSeen += unigramProbability(word);
    }
    double freed = kDiscount * static_cast<double>(followers.size()) / historyCount;
    double unseenMass = 1.0 - unigramMassSeen;
    backoff[history] = unseenMass > 1e-12 ? freed / unseenMass : 0.0;
    bigramCount += followers.size();
  }

  std::ostringstream arpa;
  arpa << "\\data\\\n"
       << "ngram 1=" << unigrams.size() + 1 << "\n"
       << "ngram 2=" << bigramCount << "\n\n\\1-grams:\n";
  arpa << "-99.000000 " << kStart << " " << log10Text(backoff[kStart]) << "\n";
  for (const auto& [word, count] : unigrams) {
    arpa << log10Text(unigramProbability(word)) << " " << word;
    if (word != kEnd) arpa << " " << log10Text(backoff.count(word) ? backoff[word] : 1.0);
    arpa << "\n";
  }
  arpa << "\n\\2-grams:\n";
  for (const auto& [history, followers] : bigrams) {
    double historyCount = 0;
    for (const auto& entry : followers) historyCount += entry.second;
    for (const auto& [word, count] : followers) {
      arpa << log10Text((count - kDiscount) / historyCount) << " " << history << " " << word << "\n";
    }
  }
  arpa << "\n\\end\\\n";
  return arpa.str();
}

}  // namespace pellory::phoneapp
