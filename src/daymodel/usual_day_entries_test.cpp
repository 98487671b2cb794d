#include "daymodel/usual_day_entries.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace pellory::daymodel {
namespace {

std::map<std::string, bool> entriesOf(DoneDays::Builder builder) {
  std::map<std::string, bool> entries;
  std::move(builder).build().forEach(
      [&](std::string_view key, bool done) { entries.emplace(std::string(key), done); });
  return entries;
}

struct Case {
  const char* text;  // what follows a done-days object's brace
  std::size_t taken;
  std::map<std::string, bool> entries;
};

TEST(UsualDayEntries, TakesWellFormedEntriesUpToTheFirstOtherThing) {
  const Case cases[] = {
      {R"("2025-03-05":true})", 17, {{"2025-03-05", true}}},
      {R"("2025-03-05":false,"2025-03-04":true})", 36, {{"2025-03-05", false}, {"2025-03-04", true}}},
      // Stops before the entry that is not of the usual shape, after the comma before it.
      {R"("2025-03-05":true,"2025-3-4":true})", 18, {{"2025-03-05", true}}},
      {R"("2025-03-05":true,"2025-03-0\u0034":true})", 18, {{"2025-03-05", true}}},
      {R"("2025-03-05":true, "2025-03-04":true})", 0, {}},
      {R"("2025-03-05" :true})", 0, {}},
      {R"("2025-03-05":1})", 0, {}},
      {R"("2025-03-05":truex})", 0, {}},
      {R"("2025-03-05":true,})", 0, {}},
      {R"("2025-03-05":true)", 0, {}},
      {R"("2025-03-05":tru)", 0, {}},
      {R"(})", 0, {}},
      {"", 0, {}},
      // A repeated key keeps its last value, as the reader's own events would.
      {R"("2025-03-05":true,"2025-03-05":false})", 36, {{"2025-03-05", false}}},
  };
  for (const Case& c : cases) {
    DoneDays::Builder days;
    EXPECT_EQ(readUsualDayEntries(c.text, days), c.taken) << c.text;
    EXPECT_EQ(entriesOf(std::move(days)), c.entries) << c.text;
  }
}

}  // namespace
}  // namespace pellory::daymodel
