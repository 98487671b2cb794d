#include "wire/wire_instant.h"

#include <charconv>
#include <cmath>
#include <cstdint>

namespace pellory::wire {
namespace {

constexpr auto kReferenceDate = std::chrono::sys_days{std::chrono::year{2001} / 1 / 1};

// A JSON number's text as whole microseconds: plain decimals exactly (digits past the sixth rounded half
// up), exponent forms through the nearest double. Nullopt when the value does not fit.
std::optional<std::int64_t> microsecondsOf(const std::string& text) {
  const bool negative = !text.empty() && text[0] == '-';
  const std::string_view digits = std::string_view(text).substr(negative ? 1 : 0);
  if (digits.find_first_of("eE") != std::string_view::npos) {
    double seconds = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), seconds);
    if (error != std::errc() || end != text.data() + text.size() || !(std::fabs(seconds) < 9.2e12)) {
      return std::nullopt;
    }
    return std::llround(seconds * 1e6);
  }
  const std::size_t point = digits.find('.');
  const std::string_view whole = digits.substr(0, point);
  std::string fraction(point == std::string_view::npos ? "" : digits.substr(point + 1));
  const bool roundUp = fraction.size() > 6 && fraction[6] >= '5';
  fraction.resize(6, '0');
  if (whole.size() > 12) return std::nullopt;  // beyond what microseconds in 64 bits hold
  std::int64_t micros = 0;
  for (char c : whole) micros = micros * 10 + (c - '0');
  for (char c : fraction) micros = micros * 10 + (c - '0');
  if (roundUp) ++micros;
  return negative ? -micros : micros;
}

// Whole microseconds as decimal seconds without trailing zeros: 12, 0.5, -3600.000001.
std::string secondsText(std::int64_t micros) {
  const bool negative = micros < 0;
  const std::uint64_t magnitude =
      negative ? 0 - static_cast<std::uint64_t>(micros) : static_cast<std::uint64_t>(micros);
  std::string text = (negative ? "-" : "") + std::to_string(magnitude / 1'000'000);
  if (const std::uint64_t rest = magnitude % 1'000'000; rest != 0) {
    std::string fraction = std::to_string(rest);
    fraction.insert(0, 6 - fraction.size(), '0');
    fraction.erase(fraction.find_last_not_of('0') + 1);
    text += "." + fraction;
  }
  return text;
}

// Whether the text is one JSON number: -?(0|[1-9][0-9]*)(.[0-9]+)?([eE][+-]?[0-9]+)?. The text is written
// back as it is, so nothing else may pass.
bool isJsonNumber(std::string_view text) {
  std::size_t at = 0;
  auto digits = [&] {
    const std::size_t from = at;
    while (at < text.size() && text[at] >= '0' && text[at] <= '9') ++at;
    return at > from;
  };
  if (at < text.size() && text[at] == '-') ++at;
  if (at < text.size() && text[at] == '0') {
    ++at;
  } else if (!digits()) {
    return false;
  }
  if (at < text.size() && text[at] == '.' && (++at, !digits())) return false;
  if (at < text.size() && (text[at] == 'e' || text[at] == 'E')) {
    ++at;
    if (at < text.size() && (text[at] == '+' || text[at] == '-')) ++at;
    if (!digits()) return false;
  }
  return at == text.size();
}

}  // namespace

std::optional<WireInstant> WireInstant::parse(std::string_view number) {
  if (!isJsonNumber(number)) return std::nullopt;
  const std::optional<std::int64_t> micros = microsecondsOf(std::string(number));
  if (!micros) return std::nullopt;
  return WireInstant(std::string(number),
                     calendar::Instant(kReferenceDate) + std::chrono::microseconds(*micros));
}

WireInstant WireInstant::of(calendar::Instant instant) {
  return WireInstant(secondsText((instant - calendar::Instant(kReferenceDate)).count()), instant);
}

}  // namespace pellory::wire
