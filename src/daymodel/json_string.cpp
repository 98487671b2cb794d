#include "daymodel/json_string.h"

#include <algorithm>

namespace pellory::daymodel {
namespace {

constexpr auto needsEscape = [](char c) {
  return c == '"' || c == '\\' || static_cast<unsigned char>(c) < 0x20;
};

void appendEscape(std::string& out, char c) {
  static constexpr char kHex[] = "0123456789abcdef";
  out += '\\';
  switch (c) {
    case '"':
      out += '"';
      return;
    case '\\':
      out += '\\';
      return;
    case '\b':
      out += 'b';
      return;
    case '\f':
      out += 'f';
      return;
    case '\n':
      out += 'n';
      return;
    case '\r':
      out += 'r';
      return;
    case '\t':
      out += 't';
      return;
    default: {
      const auto code = static_cast<unsigned char>(c);
      out += "u00";
      out += kHex[code >> 4];
      out += kHex[code & 0xF];
    }
  }
}

}  // namespace

void appendJsonString(std::string& out, std::string_view text) {
  out += '"';
  // Runs without escapes go in with one append each.
  auto runStart = text.begin();
  for (auto it = std::find_if(runStart, text.end(), needsEscape); it != text.end();
       it = std::find_if(runStart, text.end(), needsEscape)) {
    out.append(runStart, it);
    appendEscape(out, *it);
    runStart = it + 1;
  }
  out.append(runStart, text.end());
  out += '"';
}

}  // namespace pellory::daymodel
