#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/result.h"

namespace pellory::wire {

// A parsed JSON document as a small tree that keeps each number's text, so that readers convert numbers
// exactly (an integer stays an integer, a real reads back as the very double written).
struct JsonNode {
  enum class Type { null, boolean, number, string, array, object };

  Type type = Type::null;
  bool boolean = false;
  std::string text;  // a string's value, or a number's text as written
  std::vector<JsonNode> elements;
  std::vector<std::string> memberNames;  // an object's members, in order, names and values side by side
  std::vector<JsonNode> memberValues;

  // The first member of that name, or null.
  const JsonNode* find(std::string_view name) const;
  // The number as a 64-bit integer when its text has no fraction or exponent and fits.
  std::optional<std::int64_t> integer() const;
  // The number as the nearest double, when it is finite.
  std::optional<double> real() const;
  // "null", "boolean", "number", "string", "array" or "object".
  const char* typeName() const;
};

// Parses strictly (UTF-8 checked, nothing after the document), nesting at most 64 deep; the error gives
// the offset and the reason.
base::Result<JsonNode> parseJsonTree(std::string_view text);

}  // namespace pellory::wire
