#include "phoneapp/request_corpus.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "phoneapp/request_rules.h"

namespace pellory::phoneapp {
namespace {

// What can be said must be understood: every sentence the recogniser is trained on turns into items whose
// titles are exactly the activities of the corpus, with every day and repetition word taken out.
TEST(RequestCorpus, EverySentenceIsUnderstoodByTheRules) {
  std::set<std::string> titles;
  for (std::string title : corpusTitles()) {
    title[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(title[0])));
    titles.insert(title);
  }
  std::size_t misunderstood = 0;
  std::string firstMisunderstood;
  for (const std::string& sentence : requestCorpus()) {
    auto items = proposeItems(sentence, std::chrono::year_month_day{std::chrono::year(2027) / 3 / 3});
    bool understood = !items.empty() &&
                      std::all_of(items.begin(), items.end(),
                                  [&](const ProposedItem& item) { return titles.count(item.title) == 1; });
    if (!understood && misunderstood++ == 0) firstMisunderstood = sentence;
  }
  EXPECT_EQ(misunderstood, 0u) << "first: " << firstMisunderstood;
}

TEST(RequestCorpus, IsTheSameEveryTime) {
  EXPECT_EQ(requestCorpus(), requestCorpus());
}

}  // namespace
}  // namespace pellory::phoneapp
