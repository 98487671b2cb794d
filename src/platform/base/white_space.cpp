#include "platform/base/white_space.h"

namespace pellory::base {
namespace {

// The code point of a well-formed UTF-8 sequence of `length` bytes at the start of `bytes`, or nothing
// usable (U+FFFF is no white space, so a malformed sequence reads as a character that is not blank).
char32_t decode(std::string_view bytes, std::size_t length) {
  constexpr char32_t kNotBlank = 0xFFFF;
  if (length == 0 || length > 3 || bytes.size() < length) return kNotBlank;
  const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(bytes[k]); };
  if (length == 1) return byte(0) < 0x80 ? byte(0) : kNotBlank;
  for (std::size_t k = 1; k < length; ++k) {
    if ((byte(k) & 0xC0) != 0x80) return kNotBlank;
  }
  if (length == 2) return (byte(0) & 0xE0) == 0xC0 ? ((byte(0) & 0x1Fu) << 6) | (byte(1) & 0x3Fu) : kNotBlank;
  if ((byte(0) & 0xF0) != 0xE0) return kNotBlank;
  return ((byte(0) & 0x0Fu) << 12) | ((byte(1) & 0x3Fu) << 6) | (byte(2) & 0x3Fu);
}

// Every white-space character is at most three bytes long in UTF-8, so no longer sequence is read.
std::size_t leadLength(unsigned char first) {
  if (first < 0x80) return 1;
  if ((first & 0xE0) == 0xC0) return 2;
  if ((first & 0xF0) == 0xE0) return 3;
  return 0;
}

}  // namespace

bool isWhiteSpace(char32_t c) {
  if (c == 0x20 || (c >= 0x09 && c <= 0x0D)) return true;
  if (c < 0x85) return false;
  return c == 0x85 || c == 0xA0 || c == 0x1680 || (c >= 0x2000 && c <= 0x200A) || c == 0x2028 ||
         c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

std::size_t whiteSpaceAtStart(std::string_view utf8) {
  if (utf8.empty()) return 0;
  const std::size_t length = leadLength(static_cast<unsigned char>(utf8.front()));
  return isWhiteSpace(decode(utf8, length)) ? length : 0;
}

std::size_t whiteSpaceAtEnd(std::string_view utf8) {
  // Step back over at most two continuation bytes to the character's first byte.
  std::size_t start = utf8.size();
  for (std::size_t back = 0; back < 3 && start > 0; ++back) {
    --start;
    if ((static_cast<unsigned char>(utf8[start]) & 0xC0) != 0x80) break;
  }
  const std::string_view last = utf8.substr(start);
  const std::size_t length = whiteSpaceAtStart(last);
  return length == last.size() ? length : 0;
}

std::string_view trimmedWhiteSpace(std::string_view utf8) {
  while (const std::size_t length = whiteSpaceAtStart(utf8)) utf8.remove_prefix(length);
  while (const std::size_t length = whiteSpaceAtEnd(utf8)) utf8.remove_suffix(length);
  return utf8;
}

}  // namespace pellory::base
