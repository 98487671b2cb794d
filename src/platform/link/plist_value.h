#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/base/result.h"
#include "platform/link/link_error.h"

namespace pellory::link {

// Bytes carried as a binary property-list value (distinct from text).
struct Data {
  std::string bytes;
  bool operator==(const Data&) const = default;
};

// A property-list date: seconds since 2001-01-01 00:00:00 UTC.
struct Date {
  double secondsSinceReferenceDate = 0;
  bool operator==(const Date&) const = default;
};

struct Value;
using Array = std::vector<Value>;
using Dictionary = std::map<std::string, Value>;

// One property-list value: every type the link carries (text, Boolean, integer, real, data, date, array,
// dictionary).
struct Value {
  using Variant = std::variant<std::string, bool, std::int64_t, double, Data, Date, Array, Dictionary>;

  Value(std::string text) : variant(std::move(text)) {}
  Value(const char* text) : variant(std::string(text)) {}
  Value(bool boolean) : variant(boolean) {}
  Value(int integer) : variant(std::int64_t{integer}) {}
  Value(std::int64_t integer) : variant(integer) {}
  Value(double real) : variant(real) {}
  Value(Data data) : variant(std::move(data)) {}
  Value(Date date) : variant(date) {}
  Value(Array array) : variant(std::move(array)) {}
  Value(Dictionary dictionary) : variant(std::move(dictionary)) {}

  template <class T>
  const T* as() const {
    return std::get_if<T>(&variant);
  }
  bool operator==(const Value&) const = default;

  Variant variant;
};

// The value under `key` when it is present and of type T; null otherwise (absent and mistyped alike).
template <class T>
const T* valueAt(const Dictionary& dictionary, const std::string& key) {
  auto found = dictionary.find(key);
  return found == dictionary.end() ? nullptr : found->second.as<T>();
}

// A dictionary as a binary property list, the link's wire form. Fails when a text or key holds a NUL
// character or is not well-formed UTF-8: the link carries neither, and cutting the text would lose it.
base::Result<std::string> encodeBinaryPlist(const Dictionary& dictionary);

// A payload's wire form when it fits within `limit`, or why it cannot go: payloadUnsupportedTypes (a text
// the link cannot carry) or payloadTooLarge.
std::variant<std::string, LinkError> payloadWireForm(const Dictionary& payload, std::size_t limit);

// Reads a binary property list whose top level is a dictionary. Fails on anything else: not a binary
// property list, a top level of another type, or a value type the link does not carry (UID).
base::Result<Dictionary> decodeBinaryPlist(std::string_view bytes);

// A short, stable text form for logs and tests: {"action": "toggleTask", "isFinal": true, "p": <3 bytes>}.
std::string describe(const Value& value);
std::string describe(const Dictionary& dictionary);

}  // namespace pellory::link
