#include "daymodel/usual_day_key.h"

#include <array>

namespace pellory::daymodel {
namespace {

// The zero of each digit system, by its number in UsualDayKey: Latin, then the digits that locales use by
// default (Arabic-Indic, Extended Arabic-Indic, Devanagari, Bengali, Myanmar, Tibetan, Ol Chiki, Chakma,
// Adlam), then those people commonly choose (Thai, Khmer, Lao, Gujarati, Gurmukhi, Tamil). Each system's
// ten digits are consecutive code points.
constexpr std::array<char32_t, kDigitSystemCount> kZeros = {
    U'0',          U'\u0660',     U'\u06F0', U'\u0966', U'\u09E6', U'\u1040', U'\u0F20', U'\u1C50',
    U'\U00011136', U'\U0001E950', U'\u0E50', U'\u17E0', U'\u0ED0', U'\u0AE6', U'\u0A66', U'\u0BE6'};

std::size_t utf8Length(char32_t code) {
  return code < 0x80 ? 1 : code < 0x800 ? 2 : code < 0x10000 ? 3 : 4;
}

std::size_t writeUtf8(char32_t code, char* out) {
  const std::size_t length = utf8Length(code);
  if (length == 1) {
    out[0] = static_cast<char>(code);
    return 1;
  }
  static constexpr unsigned char kLeads[] = {0, 0, 0xC0, 0xE0, 0xF0};
  for (std::size_t i = length - 1; i > 0; --i) {
    out[i] = static_cast<char>(0x80 | (code & 0x3F));
    code >>= 6;
  }
  out[0] = static_cast<char>(kLeads[length] | code);
  return length;
}

// The code point of the well-formed sequence of `length` bytes at `at`; nothing when it is not one.
std::optional<char32_t> readUtf8(const char* at, std::size_t length) {
  static constexpr unsigned char kLeadMasks[] = {0, 0x7F, 0x1F, 0x0F, 0x07};
  static constexpr unsigned char kLeadTags[] = {0, 0x00, 0xC0, 0xE0, 0xF0};
  const auto lead = static_cast<unsigned char>(at[0]);
  if ((lead & ~kLeadMasks[length]) != kLeadTags[length]) return std::nullopt;
  char32_t code = lead & kLeadMasks[length];
  for (std::size_t i = 1; i < length; ++i) {
    const auto next = static_cast<unsigned char>(at[i]);
    if ((next & 0xC0) != 0x80) return std::nullopt;
    code = code << 6 | (next & 0x3F);
  }
  // An overlong form decodes to a code point of a shorter length: not the sequence of any digit.
  return utf8Length(code) == length ? std::optional(code) : std::nullopt;
}

}  // namespace

std::optional<UsualDayKey> otherDigitsDayKey(std::string_view key) {
  // Eight digits of one length (two to four bytes) and two hyphens.
  if (key.size() < 18 || key.size() > kLongestUsualDayKey || (key.size() - 2) % 8 != 0) return std::nullopt;
  const std::size_t length = (key.size() - 2) / 8;
  const auto first = readUtf8(key.data(), length);
  if (!first) return std::nullopt;
  std::uint8_t digits = 1;
  while (digits < kDigitSystemCount && !(kZeros[digits] <= *first && *first <= kZeros[digits] + 9)) ++digits;
  if (digits == kDigitSystemCount) return std::nullopt;
  std::uint32_t number = 0;
  const char* at = key.data();
  for (int position = 0; position < 8; ++position) {
    if (position == 4 || position == 6) {
      if (*at++ != '-') return std::nullopt;
    }
    const auto code = readUtf8(at, length);
    if (!code || *code < kZeros[digits] || *code > kZeros[digits] + 9) return std::nullopt;
    number = number * 10 + static_cast<std::uint32_t>(*code - kZeros[digits]);
    at += length;
  }
  return UsualDayKey{number, digits};
}

std::size_t writeUsualDayKey(UsualDayKey key, char* out) {
  if (key.digits == 0) {
    writeLatinDayKey(key.number, out);
    return kLatinDayKeyLength;
  }
  char latin[kLatinDayKeyLength];
  writeLatinDayKey(key.number, latin);
  std::size_t written = 0;
  for (const char c : latin) {
    if (c == '-') {
      out[written++] = '-';
    } else {
      written += writeUtf8(kZeros[key.digits] + static_cast<char32_t>(c - '0'), out + written);
    }
  }
  return written;
}

}  // namespace pellory::daymodel
