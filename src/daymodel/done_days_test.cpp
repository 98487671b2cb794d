#include "daymodel/done_days.h"

#include <gtest/gtest.h>

#include <map>

namespace pellory::daymodel {
namespace {

std::map<std::string, bool> entriesOf(const DoneDays& days) {
  std::map<std::string, bool> entries;
  days.forEach([&](std::string_view key, bool done) { entries.emplace(std::string(key), done); });
  return entries;
}

// Keys of the usual shape are packed, all others kept as text; both must come back exactly.
const char* const kKeys[] = {
    "2025-03-05",
    "0000-00-00",
    "9999-99-99",
    "2025-3-5",
    "2568-03-05",
    "٢٠٢٥-٠٣-٠٥",
    "۱۴۰۳-۱۲-۱۵",
    "٢٠٢٥-٠٣-05",
    "abcd-ef-gh",
    "",
    "2025-03-05 ",
    "2025/03/05",
    "\U0001E952\U0001E950\U0001E952\U0001E955-\U0001E950\U0001E953-\U0001E950\U0001E955"};

TEST(DoneDays, KeepsEveryKeyExactlyAsGiven) {
  DoneDays days;
  bool done = false;
  std::map<std::string, bool> expected;
  for (const char* key : kKeys) {
    days.set(key, done);
    expected[key] = done;
    done = !done;
  }
  EXPECT_EQ(entriesOf(days), expected);
  EXPECT_EQ(days.size(), expected.size());
  for (const auto& [key, value] : expected) EXPECT_EQ(days.find(key), value) << key;
  EXPECT_EQ(days.find("2025-03-06"), std::nullopt);
  EXPECT_EQ(days.find("2025-3-6"), std::nullopt);
}

TEST(DoneDays, SetReplacesAndIsDoneNeedsTrue) {
  DoneDays days;
  days.set("2025-03-05", true);
  days.set("2025-3-5", true);
  days.set("2025-03-05", false);
  days.set("2025-3-5", false);
  EXPECT_EQ(days.size(), 2u);
  EXPECT_FALSE(days.isDone("2025-03-05"));
  EXPECT_FALSE(days.isDone("2025-3-5"));
  EXPECT_FALSE(days.isDone("2025-03-04"));
  days.set("2025-03-04", true);
  EXPECT_TRUE(days.isDone("2025-03-04"));
}

TEST(DoneDays, EraseRemovesOnlyTheKeysEntryOfEitherShape) {
  DoneDays days;
  for (const char* key : kKeys) days.set(key, true);
  days.erase("2025-03-05");
  days.erase("2025-3-5");
  days.erase("2025-03-06");  // absent: nothing happens
  EXPECT_EQ(days.size(), std::size(kKeys) - 2);
  EXPECT_EQ(days.find("2025-03-05"), std::nullopt);
  EXPECT_EQ(days.find("2025-3-5"), std::nullopt);
  EXPECT_EQ(days.find("0000-00-00"), true);
  EXPECT_EQ(days.find("2025/03/05"), true);
}

TEST(DoneDays, EqualityAndHashIgnoreInsertionOrder) {
  DoneDays forward, backward;
  for (const char* key : kKeys) forward.set(key, true);
  for (auto it = std::rbegin(kKeys); it != std::rend(kKeys); ++it) backward.set(*it, true);
  EXPECT_EQ(forward, backward);
  EXPECT_EQ(forward.hash(), backward.hash());
  backward.set("2025-03-05", false);
  EXPECT_NE(forward, backward);
}

TEST(DoneDays, BuilderKeepsTheLastValueOfARepeatedKeyAndMatchesSet) {
  DoneDays::Builder builder;
  DoneDays bySet;
  // The same day in two digit systems is two keys, each keeping its own last value.
  const std::pair<const char*, bool> entries[] = {
      {"2025-03-07", true},  {"٢٠٢٥-٠٣-٠٥", true}, {"2025-03-05", true},  {"x", false},
      {"2025-03-05", false}, {"x", true},          {"٢٠٢٥-٠٣-٠٥", false}, {"2025-03-06", true}};
  for (const auto& [key, done] : entries) {
    builder.add(key, done);
    bySet.set(key, done);
  }
  const DoneDays built = std::move(builder).build();
  EXPECT_EQ(built, bySet);
  EXPECT_EQ(entriesOf(built), (std::map<std::string, bool>{{"2025-03-05", false},
                                                           {"2025-03-06", true},
                                                           {"2025-03-07", true},
                                                           {"x", true},
                                                           {"٢٠٢٥-٠٣-٠٥", false}}));
}

}  // namespace
}  // namespace pellory::daymodel
