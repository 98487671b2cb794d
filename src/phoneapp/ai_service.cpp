#include "phoneapp/ai_service.h"

#include <array>
#include <memory>
#include <random>

#include "phoneapp/gregorian_day.h"
#include "phoneapp/request_rules.h"
#include "wire/message_vocabulary.h"

namespace pellory::phoneapp {
namespace {

namespace key = wire::key;

constexpr std::array<std::string_view, 10> kModeNames = {
    "proposals",  "no-answer",  "late-answer",      "malformed-result", "result-as-text",
    "error-text", "rate-limit", "generation-error", "phone-busy",       "nothing-found"};

link::Dictionary resultMessage(const wire::WatchAIResult& result) {
  return {{key::aiResultJSON, link::Data{wire::encodeWatchAIResult(result)}}};
}

}  // namespace

std::span<const std::string_view> aiAnswerModeNames() {
  return kModeNames;
}

std::optional<AIAnswerMode> aiAnswerModeNamed(std::string_view name) {
  for (std::size_t i = 0; i < kModeNames.size(); ++i) {
    if (kModeNames[i] == name) return static_cast<AIAnswerMode>(i);
  }
  return std::nullopt;
}

std::string_view nameOf(AIAnswerMode mode) {
  return kModeNames[static_cast<std::size_t>(mode)];
}

wire::Uuid randomUuid() {
  thread_local std::mt19937_64 generator{std::random_device{}()};
  wire::Uuid id;
  for (std::size_t i = 0; i < id.bytes.size(); i += 8) {
    std::uint64_t bits = generator();
    for (std::size_t k = 0; k < 8; ++k) id.bytes[i + k] = static_cast<std::uint8_t>(bits >> (8 * k));
  }
  id.bytes[6] = static_cast<std::uint8_t>((id.bytes[6] & 0x0f) | 0x40);  // version 4
  id.bytes[8] = static_cast<std::uint8_t>((id.bytes[8] & 0x3f) | 0x80);  // the standard variant
  return id;
}

AIService::AIService(calendar::DeviceCalendar calendar, std::function<wire::Uuid()> newID)
    : calendar_(std::move(calendar)), newID_(std::move(newID)) {}

wire::WatchAIResult AIService::propose(std::string_view request) const {
  wire::WatchAIResult result;
  calendar::Instant today = calendar_.removeTimeStampSafe(calendar_.now());
  for (const ProposedItem& proposed : proposeItems(request, gregorianToday(calendar_))) {
    wire::WatchAIItem item;
    item.id = newID_();
    item.title = proposed.title;
    item.color = proposed.color;
    item.goal = 1;
    if (proposed.kind == ProposedItem::Kind::Task) {
      item.kind = wire::WatchAIItem::Kind::task;
      item.completionDay = wire::WireInstant::of(calendar_.addingDays(today, proposed.dayOffset));
    } else {
      item.kind = wire::WatchAIItem::Kind::habit;
      item.activeDays = std::vector<std::int64_t>(proposed.activeDays.begin(), proposed.activeDays.end());
    }
    result.items.push_back(std::move(item));
  }
  if (result.items.empty()) result.failure = wire::WatchAIResult::Failure::generationError;
  return result;
}

AIService::Reply AIService::replyTo(std::string_view request, AIAnswerMode mode) const {
  auto failed = [](wire::WatchAIResult::Failure failure) {
    return resultMessage(wire::WatchAIResult{{}, failure});
  };
  switch (mode) {
    case AIAnswerMode::proposals:
      return {Reply::When::now, resultMessage(propose(request))};
    case AIAnswerMode::noAnswer:
      return {Reply::When::never, {}};
    case AIAnswerMode::lateAnswer:
      return {Reply::When::late, resultMessage(propose(request))};
    case AIAnswerMode::malformedResult:
      return {Reply::When::now, {{key::aiResultJSON, link::Data{R"({"items": [{"kind": "Task"}]})"}}}};
    case AIAnswerMode::resultAsText:
      return {Reply::When::now, {{key::aiResultJSON, wire::encodeWatchAIResult(propose(request))}}};
    case AIAnswerMode::errorText:
      return {Reply::When::now, {{key::aiError, "The AI service is not available right now."}}};
    case AIAnswerMode::rateLimit:
      return {Reply::When::now, failed(wire::WatchAIResult::Failure::rateLimit)};
    case AIAnswerMode::generationError:
      return {Reply::When::now, failed(wire::WatchAIResult::Failure::generationError)};
    case AIAnswerMode::phoneBusy:
      return {Reply::When::now, failed(wire::WatchAIResult::Failure::phoneBusy)};
    case AIAnswerMode::nothingFound:
      return {Reply::When::now, resultMessage(wire::WatchAIResult{})};
  }
  return {Reply::When::now, resultMessage(propose(request))};
}

}  // namespace pellory::phoneapp
