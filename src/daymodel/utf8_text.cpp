#include "daymodel/utf8_text.h"

#include <cstdint>
#include <cstring>

namespace pellory::daymodel {
namespace {

// The length of the well-formed sequence at the start of text, or 0 when it is ill-formed.
std::size_t sequenceLength(std::string_view text) {
  const auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(text[i]); };
  const std::uint8_t lead = byte(0);
  if (lead < 0x80) return 1;
  std::size_t length = 0;
  std::uint8_t low = 0x80, high = 0xBF;  // the range of the second byte
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return 0;
  }
  if (text.size() < length || byte(1) < low || byte(1) > high) return 0;
  for (std::size_t i = 2; i < length; ++i) {
    if (byte(i) < 0x80 || byte(i) > 0xBF) return 0;
  }
  return length;
}

}  // namespace

std::size_t wellFormedUtf8Prefix(std::string_view text) {
  std::size_t prefix = 0;
  while (prefix < text.size()) {
    // Most text is ASCII: step over it eight bytes at a time.
    std::uint64_t word;
    if (text.size() - prefix >= sizeof word) {
      std::memcpy(&word, text.data() + prefix, sizeof word);
      if ((word & 0x8080808080808080ull) == 0) {
        prefix += sizeof word;
        continue;
      }
    }
    const std::size_t length = sequenceLength(text.substr(prefix));
    if (length == 0) break;
    prefix += length;
  }
  return prefix;
}

bool isWellFormedUtf8(std::string_view text) {
  return wellFormedUtf8Prefix(text) == text.size();
}

bool holdsEncodedSurrogate(std::string_view text) {
  for (std::size_t at = text.find('\xED'); at != std::string_view::npos; at = text.find('\xED', at + 1)) {
    if (at + 1 < text.size() && static_cast<unsigned char>(text[at + 1]) >= 0xA0) return true;
  }
  return false;
}

std::string withReplacementCharacters(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  while (!text.empty()) {
    const std::size_t length = sequenceLength(text);
    if (length == 0) {
      out += "\xEF\xBF\xBD";
      text.remove_prefix(1);
    } else {
      out += text.substr(0, length);
      text.remove_prefix(length);
    }
  }
  return out;
}

}  // namespace pellory::daymodel
