#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string_view>

namespace pellory::daymodel {

// A day key of the usual shape: four, two and two digits with hyphens between, the digits all of one of
// the decimal digit systems day keys are written in — Latin ("2025-03-05"), Arabic-Indic ("٢٠٢٥-٠٣-٠٥"),
// Persian ("۱۴۰۳-۱۲-۱۵"), Devanagari, Bengali and others — as a number and the digits it was written in.
// The text comes back exactly from the two.
struct UsualDayKey {
  std::uint32_t number = 0;  // the digits read as the decimal number yyyyMMdd (below 10^8)
  std::uint8_t digits = 0;   // the digit system: 0 Latin, 1 … kDigitSystemCount − 1 the others
  bool operator==(const UsualDayKey&) const = default;
};

inline constexpr std::size_t kDigitSystemCount = 16;
inline constexpr std::size_t kLatinDayKeyLength = 10;   // "yyyy-MM-dd"
inline constexpr std::size_t kLongestUsualDayKey = 34;  // eight digits of four bytes each, two hyphens

// As usualDayKey for Latin digits only, quicker: the eight digits are read as one 64-bit word, first digit
// in the lowest byte, checked all at once and combined in three steps (pairs, fours, eight). Inline: every
// entry of a history read or looked up comes here.
inline std::optional<std::uint32_t> latinDayKeyNumber(std::string_view key) {
  static_assert(std::endian::native == std::endian::little);
  if (key.size() != kLatinDayKeyLength || key[4] != '-' || key[7] != '-') return std::nullopt;
  std::uint32_t year = 0;
  std::uint16_t month = 0, day = 0;
  std::memcpy(&year, key.data(), 4);
  std::memcpy(&month, key.data() + 5, 2);
  std::memcpy(&day, key.data() + 8, 2);
  const std::uint64_t text = year | std::uint64_t{month} << 32 | std::uint64_t{day} << 48;
  // Every byte is a digit when its high half is 3 and adding 6 does not carry out of its low half.
  constexpr std::uint64_t kHighHalves = 0xF0F0F0F0F0F0F0F0, kZeroBytes = 0x3030303030303030;
  if ((text & kHighHalves) != kZeroBytes || ((text + 0x0606060606060606) & kHighHalves) != kZeroBytes) {
    return std::nullopt;
  }
  std::uint64_t digits = text - kZeroBytes;
  digits = (digits * 10 + (digits >> 8)) & 0x00FF00FF00FF00FF;
  digits = (digits * 100 + (digits >> 16)) & 0x0000FFFF0000FFFF;
  digits = (digits * 10000 + (digits >> 32)) & 0xFFFFFFFF;
  return static_cast<std::uint32_t>(digits);
}

// usualDayKey for a key in other digits than Latin ones.
std::optional<UsualDayKey> otherDigitsDayKey(std::string_view key);

// The key's number and digits, or nothing for a key of any other shape (a mix of digit systems included).
inline std::optional<UsualDayKey> usualDayKey(std::string_view key) {
  if (key.size() == kLatinDayKeyLength) {
    const std::optional<std::uint32_t> number = latinDayKeyNumber(key);
    return number ? std::optional(UsualDayKey{*number, 0}) : std::nullopt;
  }
  return otherDigitsDayKey(key);
}

// Writes the key's text to `out`, which has room for kLongestUsualDayKey bytes; returns its length.
std::size_t writeUsualDayKey(UsualDayKey key, char* out);
// Writes a Latin key of the number (kLatinDayKeyLength bytes), two digits at a time.
inline void writeLatinDayKey(std::uint32_t number, char* key) {
  static constexpr char kPairs[] =
      "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
      "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
      "8081828384858687888990919293949596979899";
  const auto pair = [](std::uint32_t twoDigits, char* out) {
    out[0] = kPairs[2 * twoDigits];
    out[1] = kPairs[2 * twoDigits + 1];
  };
  const std::uint32_t year = number / 10000, monthDay = number % 10000;
  pair(year / 100, key);
  pair(year % 100, key + 2);
  key[4] = '-';
  pair(monthDay / 100, key + 5);
  key[7] = '-';
  pair(monthDay % 100, key + 8);
}

}  // namespace pellory::daymodel
