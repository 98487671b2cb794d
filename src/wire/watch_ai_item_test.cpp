#include "wire/watch_ai_item.h"

#include <gtest/gtest.h>

#include <unordered_set>

namespace pellory::wire {
namespace {

const std::string kMinimal =
    R"({"id":"0b5c7e3a-1f2d-4c6b-9a8e-7d6c5b4a3f21","kind":"habit","title":"Read","color":"Color-2",)"
    R"("priority":0,"goal":3,"goalPeriodicity":1)";

std::string item(const std::string& extra) {
  return kMinimal + extra + "}";
}

std::string withGoal(const std::string& value) {
  std::string json = item("");
  return json.replace(json.find("\"goal\":3"), 8, "\"goal\":" + value);
}

TEST(WatchAIItem, EveryFieldSurvivesARoundTripWithIdentifiersInUpperCase) {
  const std::string full = item(
      R"(,"note":"after dinner","completionDay":757382400.25,"completionTime":"19:00","notificationTime":-3600,)"
      R"("tag":"home","subtasks":["a","b"],"repeatRule":2,"activeDays":[1,7],"reminderTime":0,)"
      R"("reminderWeekDays":[2],"unknown":{"kept":false})");
  auto decoded = decodeWatchAIItem(full);
  ASSERT_TRUE(decoded.ok()) << decoded.error().message;
  EXPECT_EQ(
      encodeWatchAIItem(*decoded),
      R"({"id":"0B5C7E3A-1F2D-4C6B-9A8E-7D6C5B4A3F21","kind":"habit","title":"Read","color":"Color-2",)"
      R"("note":"after dinner","completionDay":757382400.25,"completionTime":"19:00","notificationTime":-3600,)"
      R"("tag":"home","priority":0,"subtasks":["a","b"],"repeatRule":2,"goal":3,"activeDays":[1,7],)"
      R"("goalPeriodicity":1,"reminderTime":0,"reminderWeekDays":[2]})");
  const auto again = decodeWatchAIItem(encodeWatchAIItem(*decoded));
  ASSERT_TRUE(again) << again.error().message;
  EXPECT_EQ(*again, *decoded);
  EXPECT_EQ(decoded->completionDay->instant() -
                calendar::Instant(std::chrono::sys_days{std::chrono::year{2001} / 1 / 1}),
            std::chrono::microseconds(757382400250000));
}

// A received instant is written back exactly as it came, digits beyond the microsecond included; what
// it means is that number to the microsecond.
TEST(WatchAIItem, InstantsGoBackExactlyAsReceived) {
  const std::vector<std::pair<std::string, std::int64_t>> cases = {
      {"0.1", 100'000},
      {"757382400.123456", 757382400'123456},
      {"9123456789.000001", 9123456789'000001},
      {"757382400.1234567", 757382400'123457},
      {"757382400.12345678901", 757382400'123457},
      {"-978307200.000001", -978307200'000001},
      {"-0.5", -500'000},
      {"12.000", 12'000'000},
      {"1.5e3", 1'500'000'000},
      {"1e-300", 0},
  };
  for (const auto& [seconds, micros] : cases) {
    auto decoded = decodeWatchAIItem(item(",\"reminderTime\":" + seconds));
    ASSERT_TRUE(decoded.ok()) << decoded.error().message;
    const std::string encoded = encodeWatchAIItem(*decoded);
    const auto again = decodeWatchAIItem(encoded);
    ASSERT_TRUE(again) << again.error().message << ": " << encoded;
    EXPECT_EQ(*again, *decoded) << encoded;
    EXPECT_NE(encoded.find("\"reminderTime\":" + seconds + "}"), std::string::npos) << encoded;
    const calendar::Instant reference(std::chrono::sys_days{std::chrono::year{2001} / 1 / 1});
    EXPECT_EQ(decoded->reminderTime->instant(), reference + std::chrono::microseconds(micros)) << seconds;
  }
  for (const char* notANumber : {"", "1.", "+1", "01", "1e", "0x10", "1 ", "1,\"x\":2"}) {
    EXPECT_FALSE(WireInstant::parse(notANumber)) << notANumber;
  }
  for (const char* outOfRange : {R"(,"reminderTime":1e13)", R"(,"reminderTime":12345678901234)"}) {
    const auto refused = decodeWatchAIItem(item(outOfRange));
    ASSERT_FALSE(refused) << outOfRange;
    EXPECT_EQ(refused.error().message, "reminderTime: instant out of range") << outOfRange;
  }
}

TEST(WatchAIItem, NullOptionalsAreLeftOutWhenWrittenBack) {
  auto decoded = decodeWatchAIItem(item(R"(,"note":null,"subtasks":null)"));
  ASSERT_TRUE(decoded.ok()) << decoded.error().message;
  const auto minimal = decodeWatchAIItem(kMinimal + "}");
  ASSERT_TRUE(minimal) << minimal.error().message;
  EXPECT_EQ(encodeWatchAIItem(*decoded), *minimal == *decoded ? encodeWatchAIItem(*minimal) : "different");
  EXPECT_EQ(encodeWatchAIItem(*decoded).find("note"), std::string::npos);
}

TEST(WatchAIItem, UnreadableDocumentsNameThePathAndReason) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {R"({"kind":"task"})", "id: missing"},
      {item(",\"priority\":2.5").replace(kMinimal.find("\"priority\":0"), 12, "\"priority\":2.5"),
       "priority: expected integer, found number"},
      {kMinimal.substr(0, kMinimal.find("\"kind\"")) + R"("kind":"Task",)" +
           kMinimal.substr(kMinimal.find("\"title\"")) + "}",
       "kind: unknown value \"Task\""},
      {item(R"(,"completionDay":"2025-03-05T00:00:00Z")"),
       "completionDay: expected number of seconds since 2001-01-01, found string"},
      {item(R"(,"activeDays":[1,"2"])"), "activeDays[1]: expected integer, found string"},
      {item(R"(,"subtasks":"one")"), "subtasks: expected array, found string"},
      {std::string(kMinimal).replace(7, 1, "x") + "}", "id: not an identifier"},
      {item(R"(,"completionDay":1e400)"), "offset 151: Number too big to be stored in double."},
      {item(R"(,"note":"\uDDDD")"), "offset 150: unpaired surrogate escape"},
      {"[]", "(document): expected object, found array"},
      {std::string(100, '[') + std::string(100, ']'), "offset 64: nested too deeply"},
      {item("") + "x", "offset 135: The document root must not be followed by other values."},
  };
  for (const auto& [json, reason] : cases) {
    auto decoded = decodeWatchAIItem(json);
    ASSERT_FALSE(decoded.ok()) << json;
    EXPECT_EQ(decoded.error().message, reason) << json;
  }
}

TEST(WatchAIResult, DecodesItemsAndFailureAllOrNothing) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {R"({"items":[],"failure":"rateLimit"})", R"({"items":[],"failure":"rateLimit"})"},
      {R"({"items":[]})", R"({"items":[]})"},
      {R"({"items":[],"failure":null})", R"({"items":[]})"},
      {R"({"failure":"phoneBusy"})", "items: missing"},
      {R"({"items":[],"failure":"busy"})", "failure: unknown value \"busy\""},
      {"{\"items\":[" + item("") + "," + withGoal("true") + "]}",
       "items[1].goal: expected integer, found boolean"},
  };
  for (const auto& [json, expected] : cases) {
    auto decoded = decodeWatchAIResult(json);
    EXPECT_EQ(decoded.ok() ? encodeWatchAIResult(*decoded) : decoded.error().message, expected) << json;
  }
}

TEST(WatchAIItem, AddListIsATopLevelArrayAndHashesFollowEquality) {
  const auto decoded = decodeWatchAIItem(item(""));
  ASSERT_TRUE(decoded) << decoded.error().message;
  const WatchAIItem a = *decoded;
  auto b = a;
  b.tag = "x";
  EXPECT_EQ(encodeWatchAIItems({}), "[]");
  const auto list = decodeWatchAIItems(encodeWatchAIItems({a, b}));
  ASSERT_TRUE(list) << list.error().message;
  EXPECT_EQ(*list, (std::vector<WatchAIItem>{a, b}));
  const auto notObjects = decodeWatchAIItems("[1]");
  ASSERT_FALSE(notObjects);
  EXPECT_EQ(notObjects.error().message, "[0]: expected object, found number");
  std::unordered_set<WatchAIItem> set{a, a, b};
  EXPECT_EQ(set.size(), 2u);
}

}  // namespace
}  // namespace pellory::wire
