#include "phoneapp/bigram_language_model.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <sstream>

#include "phoneapp/pronunciation_dictionary.h"

namespace pellory::phoneapp {
namespace {

struct ArpaModel {
  std::map<std::string, std::pair<double, double>> unigrams;  // log10 p, log10 back-off
  std::map<std::pair<std::string, std::string>, double> bigrams;
  std::string header;
};

ArpaModel parseArpa(const std::string& text) {
  ArpaModel model;
  std::istringstream in(text);
  std::string line;
  int section = 0;
  while (std::getline(in, line)) {
    if (line == "\\1-grams:")
      section = 1;
    else if (line == "\\2-grams:")
      section = 2;
    else if (line.empty() || line[0] == '\\')
      continue;
    else if (section == 0)
      model.header += line + "\n";
    else {
      std::istringstream fields(line);
      double logp = 0;
      std::string a, b;
      fields >> logp >> a;
      if (section == 1) {
        double backoff = 0;
        fields >> backoff;
        model.unigrams[a] = {logp, backoff};
      } else {
        fields >> b;
        model.bigrams[{a, b}] = logp;
      }
    }
  }
  return model;
}

// The probability the model gives a word after a history, following the back-off rule of the format.
double probability(const ArpaModel& model, const std::string& history, const std::string& word) {
  if (auto seen = model.bigrams.find({history, word}); seen != model.bigrams.end())
    return std::pow(10, seen->second);
  return std::pow(10, model.unigrams.at(history).second + model.unigrams.at(word).first);
}

TEST(BigramLanguageModel, DistributionAfterEveryHistorySumsToOne) {
  ArpaModel model =
      parseArpa(estimateArpaBigramModel({"buy milk today", "buy bread today", "call mom tomorrow"}));
  EXPECT_EQ(model.header, "ngram 1=9\nngram 2=10\n");
  for (const auto& [history, unused] : model.unigrams) {
    if (history == "</s>") continue;
    double total = 0;
    for (const auto& [word, alsoUnused] : model.unigrams) {
      if (word != "<s>") total += probability(model, history, word);
    }
    EXPECT_NEAR(total, 1.0, 1e-4) << "after " << history;
  }
  // Seen pairs keep most of their weight: "milk" after "buy" is half of what "buy" was followed by, less
  // the discount.
  EXPECT_NEAR(probability(model, "buy", "milk"), (1 - 0.5) / 2, 1e-5);
}

TEST(BigramLanguageModel, EmptyCorpusGivesSentenceMarksOnly) {
  EXPECT_EQ(parseArpa(estimateArpaBigramModel({})).header, "ngram 1=2\nngram 2=0\n");
}

TEST(PronunciationDictionary, KeepsTheVocabularyWithItsAlternativesAndNamesWhatIsMissing) {
  const char* source =
      "milk M IH L K\n"
      "read R EH D\n"
      "read(2) R IY D\n"
      "reader R IY D ER\n"
      "today T AH D EY\n";
  CutDictionary cut = cutPronunciationDictionary(source, {"read", "today", "zyzzyva"});
  EXPECT_EQ(cut.text, "read R EH D\nread(2) R IY D\ntoday T AH D EY\n");
  EXPECT_EQ(cut.missing, std::set<std::string>{"zyzzyva"});
}

}  // namespace
}  // namespace pellory::phoneapp
