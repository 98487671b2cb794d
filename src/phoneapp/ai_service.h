#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <span>
#include <string_view>

#include "platform/calendar/device_calendar.h"
#include "platform/link/plist_value.h"
#include "wire/uuid.h"
#include "wire/watch_ai_item.h"

// The AI service stand-in: proposals from a request by the rules of request_rules.h, and the reply to
// an "aiGenerate" message, which a setting can turn into each failure the watch must handle.
namespace pellory::phoneapp {

// How the service answers.
enum class AIAnswerMode {
  proposals,        // {"aiResultJSON": the proposals}; a request with nothing in it: failure generationError
  noAnswer,         // never replies: the watch gives up after its 30 s
  lateAnswer,       // replies with the proposals after 31 s, when the watch has given up
  malformedResult,  // "aiResultJSON" holds bytes that are not a result document
  resultAsText,     // "aiResultJSON" holds text instead of data
  errorText,        // {"aiError": "The AI service is not available right now."}, no result
  rateLimit,        // a result with no items and the failure rateLimit
  generationError,  // … generationError
  phoneBusy,        // … phoneBusy
  nothingFound,     // a result with no items and no failure
};

// The names used on the command line: "proposals", "no-answer", "late-answer", "malformed-result",
// "result-as-text", "error-text", "rate-limit", "generation-error", "phone-busy", "nothing-found".
std::span<const std::string_view> aiAnswerModeNames();
std::optional<AIAnswerMode> aiAnswerModeNamed(std::string_view name);
std::string_view nameOf(AIAnswerMode mode);

inline constexpr auto kLateAnswerDelay = std::chrono::seconds(31);

// A fresh random (version 4) identifier.
wire::Uuid randomUuid();

class AIService {
 public:
  // calendar: the phone's, for "today" and the planned days of tasks.
  explicit AIService(calendar::DeviceCalendar calendar, std::function<wire::Uuid()> newID = randomUuid);

  // The proposals for the request: tasks with completionDay at the start of their day, habits with their
  // activeDays; every item gets a fresh id, priority 0, goal 1 and goalPeriodicity 0 (once a day). A
  // request with nothing to propose gives the failure generationError.
  wire::WatchAIResult propose(std::string_view request) const;

  // The reply to {"action": "aiGenerate", "aiText": request} in the given mode, and when to send it.
  struct Reply {
    enum class When { now, late, never };
    When when = When::now;
    link::Dictionary message;
  };
  Reply replyTo(std::string_view request, AIAnswerMode mode) const;

 private:
  calendar::DeviceCalendar calendar_;
  std::function<wire::Uuid()> newID_;
};

}  // namespace pellory::phoneapp
