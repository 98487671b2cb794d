#include "platform/link/plist_value.h"

#include <plist/plist.h>
#include <unicode/ustring.h>

#include <cstdlib>
#include <memory>
#include <optional>
#include <sstream>
#include <string_view>

#include "platform/link/binary_plist_writer.h"

namespace pellory::link {
namespace {

struct PlistDeleter {
  void operator()(plist_t node) const { plist_free(node); }
};
using PlistPtr = std::unique_ptr<void, PlistDeleter>;

std::string takeString(char* text) {
  std::string result = text ? text : "";
  std::free(text);
  return result;
}

// The plist library passes on ill-formed text (stray bytes in ASCII strings, lone UTF-16 surrogates) that
// it then cannot write back; the link carries well-formed Unicode only.
bool isWellFormedUtf8(const std::string& text) {
  UErrorCode status = U_ZERO_ERROR;
  int32_t length = 0;
  u_strFromUTF8(nullptr, 0, &length, text.data(), static_cast<int32_t>(text.size()), &status);
  return status == U_BUFFER_OVERFLOW_ERROR || status == U_STRING_NOT_TERMINATED_WARNING || U_SUCCESS(status);
}

std::optional<std::string> wellFormed(std::string text) {
  if (!isWellFormedUtf8(text)) return std::nullopt;
  return text;
}

std::uint64_t bigEndian(std::string_view bytes, std::size_t at, std::size_t width) {
  std::uint64_t value = 0;
  for (std::size_t i = 0; i < width; ++i) value = value << 8 | static_cast<std::uint8_t>(bytes[at + i]);
  return value;
}

// The plist library stops the process (an assertion) when it hands out a text, key or value, holding a
// NUL character, so such documents are refused before it reads them. Walks the offset table of a binary
// property list and looks into every string object; false also when the table itself is out of bounds.
bool stringsAreFreeOfNul(std::string_view bytes) {
  constexpr std::size_t kTrailerSize = 32;
  if (bytes.size() < 8 + kTrailerSize) return false;
  const std::size_t trailer = bytes.size() - kTrailerSize;
  const std::size_t offsetSize = static_cast<std::uint8_t>(bytes[trailer + 6]);
  const std::uint64_t count = bigEndian(bytes, trailer + 8, 8), table = bigEndian(bytes, trailer + 24, 8);
  if (offsetSize < 1 || offsetSize > 8 || table > trailer || count > (trailer - table) / offsetSize)
    return false;
  for (std::uint64_t i = 0; i < count; ++i) {
    const std::uint64_t at = bigEndian(bytes, static_cast<std::size_t>(table + i * offsetSize), offsetSize);
    if (at >= table) return false;
    const auto marker = static_cast<std::uint8_t>(bytes[at]);
    const unsigned type = marker >> 4;
    if (type != 0x5 && type != 0x6) continue;
    std::uint64_t length = marker & 0x0F, start = at + 1;
    if (length == 0x0F) {  // the length follows as an integer object
      if (start >= table || (static_cast<std::uint8_t>(bytes[start]) >> 4) != 0x1) return false;
      const std::size_t width = std::size_t{1} << (bytes[start] & 0x03);
      if (start + 1 + width > table) return false;
      length = bigEndian(bytes, static_cast<std::size_t>(start + 1), width);
      start += 1 + width;
    }
    const std::uint64_t unit = type == 0x5 ? 1 : 2;
    if (length > (table - start) / unit) return false;
    for (std::uint64_t c = 0; c < length; ++c) {
      const std::size_t p = static_cast<std::size_t>(start + c * unit);
      if (bytes[p] == 0 && (unit == 1 || bytes[p + 1] == 0)) return false;
    }
  }
  return true;
}

std::optional<std::string> keyText(plist_t key) {
  char* text = nullptr;
  switch (key ? plist_get_node_type(key) : PLIST_NONE) {
    case PLIST_KEY:
      plist_get_key_val(key, &text);
      break;
    case PLIST_STRING:
      plist_get_string_val(key, &text);
      break;
    default:
      return std::nullopt;
  }
  return wellFormed(takeString(text));
}

// Depth is bounded so that a hostile document cannot exhaust the stack.
constexpr int kMaxDepth = 64;

std::optional<Value> fromNode(plist_t node, int depth) {
  if (!node || depth > kMaxDepth) return std::nullopt;
  switch (plist_get_node_type(node)) {
    case PLIST_BOOLEAN: {
      std::uint8_t b = 0;
      plist_get_bool_val(node, &b);
      return Value(b != 0);
    }
    case PLIST_UINT: {
      std::uint64_t u = 0;
      plist_get_uint_val(node, &u);
      return Value(static_cast<std::int64_t>(u));
    }
    case PLIST_REAL: {
      double d = 0;
      plist_get_real_val(node, &d);
      return Value(d);
    }
    case PLIST_STRING: {
      char* text = nullptr;
      plist_get_string_val(node, &text);
      auto checked = wellFormed(takeString(text));
      if (!checked) return std::nullopt;
      return Value(std::move(*checked));
    }
    case PLIST_DATA: {
      char* bytes = nullptr;
      std::uint64_t length = 0;
      plist_get_data_val(node, &bytes, &length);
      Data data{std::string(bytes ? bytes : "", bytes ? length : 0)};
      std::free(bytes);
      return Value(std::move(data));
    }
    case PLIST_DATE: {
      std::int32_t sec = 0, usec = 0;
      plist_get_date_val(node, &sec, &usec);
      return Value(Date{sec + usec / 1e6});
    }
    case PLIST_ARRAY: {
      Array array;
      const std::uint32_t size = plist_array_get_size(node);
      for (std::uint32_t i = 0; i < size; ++i) {
        auto item = fromNode(plist_array_get_item(node, i), depth + 1);
        if (!item) return std::nullopt;
        array.push_back(std::move(*item));
      }
      return Value(std::move(array));
    }
    case PLIST_DICT: {
      Dictionary dictionary;
      plist_dict_iter iter = nullptr;
      plist_dict_new_iter(node, &iter);
      bool failed = false;
      while (iter) {
        // The key is read from its own node: the library asserts (ends the process) when asked for the key
        // text of a malformed document whose key is not a string.
        plist_t item = nullptr;
        plist_dict_next_item(node, iter, nullptr, &item);
        if (!item) break;
        auto name = keyText(plist_dict_item_get_key(item));
        auto converted = name ? fromNode(item, depth + 1) : std::nullopt;
        if (!converted) {
          failed = true;
          break;
        }
        dictionary.insert_or_assign(std::move(*name), std::move(*converted));
      }
      std::free(iter);
      if (failed) return std::nullopt;
      return Value(std::move(dictionary));
    }
    default:
      return std::nullopt;
  }
}

}  // namespace

base::Result<std::string> encodeBinaryPlist(const Dictionary& dictionary) {
  if (auto written = writeBinaryPlist(dictionary)) return std::move(*written);
  return base::Error{"a text holding a NUL character or not well-formed UTF-8, which the link cannot carry"};
}

std::variant<std::string, LinkError> payloadWireForm(const Dictionary& payload, std::size_t limit) {
  auto body = encodeBinaryPlist(payload);
  if (!body) return LinkError{ErrorCode::payloadUnsupportedTypes, body.error().message};
  if (body->size() > limit) return LinkError{ErrorCode::payloadTooLarge, {}};
  return std::move(body).value();
}

base::Result<Dictionary> decodeBinaryPlist(std::string_view bytes) {
  if (bytes.size() < 8 || bytes.size() > UINT32_MAX || !plist_is_binary(bytes.data(), bytes.size())) {
    return base::Error{"not a binary property list"};
  }
  if (!stringsAreFreeOfNul(bytes))
    return base::Error{"a text with a NUL character, or a broken object table"};
  plist_t raw = nullptr;
  plist_from_bin(bytes.data(), static_cast<std::uint32_t>(bytes.size()), &raw);
  PlistPtr root(raw);
  if (!root) return base::Error{"unreadable binary property list"};
  if (plist_get_node_type(root.get()) != PLIST_DICT) return base::Error{"the top level is not a dictionary"};
  auto value = fromNode(root.get(), 0);
  if (!value) return base::Error{"a value of a type the link does not carry, or nested too deeply"};
  return std::move(*std::get_if<Dictionary>(&value->variant));
}

std::string describe(const Value& value) {
  return std::visit(
      [](const auto& v) -> std::string {
        using T = std::decay_t<decltype(v)>;
        std::ostringstream out;
        if constexpr (std::is_same_v<T, std::string>) {
          out << '"' << v << '"';
        } else if constexpr (std::is_same_v<T, bool>) {
          out << (v ? "true" : "false");
        } else if constexpr (std::is_same_v<T, std::int64_t> || std::is_same_v<T, double>) {
          out << v;
        } else if constexpr (std::is_same_v<T, Data>) {
          out << '<' << v.bytes.size() << " bytes>";
        } else if constexpr (std::is_same_v<T, Date>) {
          out << "date(" << v.secondsSinceReferenceDate << ')';
        } else if constexpr (std::is_same_v<T, Array>) {
          out << '[';
          for (std::size_t i = 0; i < v.size(); ++i) out << (i ? ", " : "") << describe(v[i]);
          out << ']';
        } else {
          out << describe(v);
        }
        return out.str();
      },
      value.variant);
}

std::string describe(const Dictionary& dictionary) {
  std::string out = "{";
  bool first = true;
  for (const auto& [key, value] : dictionary) {
    out += (first ? "\"" : ", \"") + key + "\": " + describe(value);
    first = false;
  }
  return out + "}";
}

}  // namespace pellory::link
