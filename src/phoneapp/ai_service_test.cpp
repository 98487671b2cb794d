#include "phoneapp/ai_service.h"

#include <gtest/gtest.h>

#include <memory>

#include "platform/calendar/fixed_wall_clock.h"
#include "wire/message_vocabulary.h"

namespace pellory::phoneapp {
namespace {

using namespace std::chrono;
namespace key = wire::key;

// Wednesday 3 March 2027, 15:30 in Berlin.
calendar::DeviceCalendar berlin() {
  return calendar::DeviceCalendar(calendar::CalendarSettings{"Europe/Berlin", "en_US", "gregorian"},
                                  std::make_shared<calendar::FixedWallClock>(calendar::Instant{
                                      sys_days{year(2027) / 3 / 3} + hours(14) + minutes(30)}));
}

wire::Uuid counting() {
  static std::uint8_t next = 0;
  wire::Uuid id;
  id.bytes[15] = ++next;
  return id;
}

TEST(AIService, ProposesTasksOnTheirDayAndHabitsWithTheirWeekdays) {
  calendar::DeviceCalendar calendar = berlin();
  AIService service(calendar, counting);
  wire::WatchAIResult result = service.propose("Buy milk tomorrow and go running every Monday and Wednesday");
  ASSERT_EQ(result.items.size(), 2u);
  EXPECT_FALSE(result.failure);
  const wire::WatchAIItem& task = result.items[0];
  EXPECT_EQ(task.kind, wire::WatchAIItem::Kind::task);
  EXPECT_EQ(task.title, "Buy milk");
  ASSERT_TRUE(task.completionDay);
  EXPECT_EQ(calendar.dayKey(task.completionDay->instant()), "2027-03-04");
  EXPECT_EQ(task.completionDay->instant(), calendar.removeTimeStampSafe(task.completionDay->instant()));
  const wire::WatchAIItem& habit = result.items[1];
  EXPECT_EQ(habit.kind, wire::WatchAIItem::Kind::habit);
  EXPECT_EQ(habit.activeDays, (std::vector<std::int64_t>{2, 4}));
  EXPECT_FALSE(habit.completionDay);
  EXPECT_NE(task.id, habit.id);
  EXPECT_EQ(habit.goal, 1);
}

TEST(AIService, RequestWithNothingToDoIsAGenerationError) {
  wire::WatchAIResult result = AIService(berlin(), counting).propose("tomorrow");
  EXPECT_TRUE(result.items.empty());
  EXPECT_EQ(result.failure, wire::WatchAIResult::Failure::generationError);
}

// How each answer mode reaches the watch; the result documents are read back as the watch reads them.
struct ModeCase {
  AIAnswerMode mode;
  AIService::Reply::When when;
  const char* reads;  // "items N", "failure F", "undecodable", "no result", "text"
};

std::string howTheWatchReads(const link::Dictionary& reply) {
  if (link::valueAt<std::string>(reply, key::aiResultJSON)) return "text";
  const link::Data* data = link::valueAt<link::Data>(reply, key::aiResultJSON);
  if (!data) return "no result";
  auto result = wire::decodeWatchAIResult(data->bytes);
  if (!result) return "undecodable";
  if (result->failure) return "failure " + std::to_string(static_cast<int>(*result->failure));
  return "items " + std::to_string(result->items.size());
}

class AIAnswerModes : public testing::TestWithParam<ModeCase> {};

TEST_P(AIAnswerModes, AnswerAsTheModeSays) {
  AIService service(berlin(), counting);
  AIService::Reply reply = service.replyTo("call mom today", GetParam().mode);
  EXPECT_EQ(reply.when, GetParam().when);
  if (reply.when != AIService::Reply::When::never) {
    EXPECT_EQ(howTheWatchReads(reply.message), GetParam().reads);
  }
  EXPECT_EQ(aiAnswerModeNamed(nameOf(GetParam().mode)), GetParam().mode);
}

using When = AIService::Reply::When;
INSTANTIATE_TEST_SUITE_P(EveryMode, AIAnswerModes,
                         testing::Values(ModeCase{AIAnswerMode::proposals, When::now, "items 1"},
                                         ModeCase{AIAnswerMode::noAnswer, When::never, ""},
                                         ModeCase{AIAnswerMode::lateAnswer, When::late, "items 1"},
                                         ModeCase{AIAnswerMode::malformedResult, When::now, "undecodable"},
                                         ModeCase{AIAnswerMode::resultAsText, When::now, "text"},
                                         ModeCase{AIAnswerMode::errorText, When::now, "no result"},
                                         ModeCase{AIAnswerMode::rateLimit, When::now, "failure 0"},
                                         ModeCase{AIAnswerMode::generationError, When::now, "failure 1"},
                                         ModeCase{AIAnswerMode::phoneBusy, When::now, "failure 2"},
                                         ModeCase{AIAnswerMode::nothingFound, When::now, "items 0"}));

TEST(AIAnswerModes, UnknownNameIsRefused) {
  EXPECT_FALSE(aiAnswerModeNamed("sometimes"));
}

TEST(AIService, RandomIdentifiersAreVersionFour) {
  wire::Uuid a = randomUuid();
  wire::Uuid b = randomUuid();
  EXPECT_NE(a, b);
  EXPECT_EQ(a.text()[14], '4');
}

}  // namespace
}  // namespace pellory::phoneapp
