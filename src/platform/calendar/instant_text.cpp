#include "platform/calendar/instant_text.h"

#include <charconv>
#include <chrono>
#include <cstdio>
#include <optional>

namespace pellory::calendar {
namespace {

using namespace std::chrono;

// Reads exactly `digits` decimal digits at the front of text.
std::optional<int> takeNumber(std::string_view& text, std::size_t digits) {
  if (text.size() < digits) return std::nullopt;
  int value = 0;
  for (std::size_t i = 0; i < digits; ++i) {
    if (text[i] < '0' || text[i] > '9') return std::nullopt;
    value = value * 10 + (text[i] - '0');
  }
  text.remove_prefix(digits);
  return value;
}

bool take(std::string_view& text, std::string_view characters) {
  if (text.empty() || characters.find(text.front()) == std::string_view::npos) return false;
  text.remove_prefix(1);
  return true;
}

std::optional<Instant> readInstant(std::string_view text) {
  auto year = takeNumber(text, 4);
  if (!year || !take(text, "-")) return std::nullopt;
  auto month = takeNumber(text, 2);
  if (!month || !take(text, "-")) return std::nullopt;
  auto day = takeNumber(text, 2);
  if (!day || !take(text, "Tt ")) return std::nullopt;
  auto hour = takeNumber(text, 2);
  if (!hour || !take(text, ":")) return std::nullopt;
  auto minute = takeNumber(text, 2);
  if (!minute) return std::nullopt;
  int second = 0;
  microseconds fraction{0};
  if (take(text, ":")) {
    auto seconds = takeNumber(text, 2);
    if (!seconds) return std::nullopt;
    second = *seconds;
    if (take(text, ".,")) {
      int digits = 0;
      for (; !text.empty() && text.front() >= '0' && text.front() <= '9'; ++digits, text.remove_prefix(1)) {
        if (digits < 6) fraction = fraction * 10 + microseconds(text.front() - '0');
      }
      if (digits == 0) return std::nullopt;
      for (int padded = digits; padded < 6; ++padded) fraction *= 10;
    }
  }
  minutes offset{0};
  if (!take(text, "Zz")) {
    if (text.empty()) return std::nullopt;
    const int sign = text.front() == '-' ? -1 : 1;
    if (!take(text, "+-")) return std::nullopt;
    auto offsetHours = takeNumber(text, 2);
    if (!offsetHours) return std::nullopt;
    take(text, ":");
    int offsetMinutes = 0;
    if (!text.empty()) {
      auto taken = takeNumber(text, 2);
      if (!taken) return std::nullopt;
      offsetMinutes = *taken;
    }
    if (*offsetHours > 23 || offsetMinutes > 59) return std::nullopt;
    offset = sign * (hours(*offsetHours) + minutes(offsetMinutes));
  }
  const year_month_day date{std::chrono::year(*year), std::chrono::month(static_cast<unsigned>(*month)),
                            std::chrono::day(static_cast<unsigned>(*day))};
  if (!text.empty() || !date.ok() || *hour > 23 || *minute > 59 || second > 59) return std::nullopt;
  return Instant(sys_days(date)) + hours(*hour) + minutes(*minute) + seconds(second) + fraction - offset;
}

}  // namespace

base::Result<Instant> parseInstant(std::string_view text) {
  if (std::optional<Instant> instant = readInstant(text)) return *instant;
  return base::Error{"not an ISO 8601 instant with an offset: \"" + std::string(text) +
                     "\" (expected such as 2025-03-05T09:30:00+01:00 or 2025-03-05T08:30:00Z)"};
}

std::string formatInstant(Instant instant) {
  const auto day = floor<days>(instant);
  const year_month_day date(day);
  const hh_mm_ss<microseconds> time(instant - day);
  char text[40];
  std::snprintf(text, sizeof text, "%04d-%02u-%02uT%02d:%02d:%02d", static_cast<int>(date.year()),
                static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()),
                static_cast<int>(time.hours().count()), static_cast<int>(time.minutes().count()),
                static_cast<int>(time.seconds().count()));
  std::string result = text;
  if (time.subseconds().count() != 0) {
    std::snprintf(text, sizeof text, ".%06d", static_cast<int>(time.subseconds().count()));
    result += text;
  }
  return result + "Z";
}

std::string formatInstantToTheSecond(Instant instant) {
  return formatInstant(floor<seconds>(instant));
}

}  // namespace pellory::calendar
