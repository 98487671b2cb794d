#include "platform/link/binary_plist_writer.h"

#include <unicode/ustring.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <unordered_map>
#include <vector>

namespace pellory::link {
namespace {

// The fewest bytes (1, 2, 4 or 8) that hold every number below `count`.
std::size_t widthFor(std::uint64_t count) {
  if (count <= 0xFF) return 1;
  if (count <= 0xFFFF) return 2;
  if (count <= 0xFFFFFFFF) return 4;
  return 8;
}

void appendBigEndian(std::string& out, std::uint64_t value, std::size_t width) {
  for (std::size_t i = width; i-- > 0;) out += static_cast<char>(value >> (8 * i));
}

void appendInteger(std::string& out, std::uint64_t value, std::size_t width) {
  out += static_cast<char>(0x10 | std::countr_zero(width));
  appendBigEndian(out, value, width);
}

// An object's marker with its count in the low nibble, or 0xF and the count as an integer object.
void appendMarker(std::string& out, std::uint8_t type, std::uint64_t count) {
  out += static_cast<char>(type << 4 | std::min<std::uint64_t>(count, 0xF));
  if (count >= 0xF) appendInteger(out, count, widthFor(count));
}

void appendReal(std::string& out, std::uint8_t marker, double value) {
  out += static_cast<char>(marker);
  appendBigEndian(out, std::bit_cast<std::uint64_t>(value), 8);
}

// A text object: ASCII as it is, anything else as UTF-16 big-endian. nullopt for a text the link cannot
// carry (see writeBinaryPlist).
std::optional<std::string> textObject(const std::string& text) {
  if (text.find('\0') != std::string::npos) return std::nullopt;
  std::string out;
  if (std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; })) {
    appendMarker(out, 0x5, text.size());
    return out + text;
  }
  std::u16string units(text.size(), u'\0');
  int32_t length = 0;
  UErrorCode status = U_ZERO_ERROR;
  u_strFromUTF8(units.data(), static_cast<int32_t>(units.size()), &length, text.data(),
                static_cast<int32_t>(text.size()), &status);
  if (U_FAILURE(status)) return std::nullopt;
  appendMarker(out, 0x6, static_cast<std::uint64_t>(length));
  for (int32_t i = 0; i < length; ++i) appendBigEndian(out, units[static_cast<std::size_t>(i)], 2);
  return out;
}

std::string integerObject(std::int64_t value) {
  std::string out;
  // Only the 8-byte form is signed; a negative value travels as its two's complement.
  appendInteger(out, static_cast<std::uint64_t>(value),
                value < 0 ? 8 : widthFor(static_cast<std::uint64_t>(value)));
  return out;
}

std::string dataObject(const std::string& bytes) {
  std::string out;
  appendMarker(out, 0x4, bytes.size());
  return out + bytes;
}

std::string dateObject(const Date& date) {
  const DateParts parts = datePartsOf(date);
  std::string out;
  appendReal(out, 0x33, static_cast<double>(parts.seconds) + static_cast<double>(parts.micros) / 1000000);
  return out;
}

// How many objects the value makes at most (before equal leaves are shared).
std::uint64_t objectCount(const Value& value) {
  if (const auto* array = value.as<Array>()) {
    std::uint64_t count = 1;
    for (const Value& item : *array) count += objectCount(item);
    return count;
  }
  if (const auto* dictionary = value.as<Dictionary>()) {
    std::uint64_t count = 1;
    for (const auto& [key, item] : *dictionary) count += 1 + objectCount(item);
    return count;
  }
  return 1;
}

class Writer {
 public:
  explicit Writer(std::uint64_t objects) : refWidth_(widthFor(objects)) {}

  // Writes the value's objects, children before their container; its object number, or nullopt.
  std::optional<std::uint64_t> write(const Value& value) {
    return std::visit([this](const auto& v) { return writeOne(v); }, value.variant);
  }

  std::string finish(std::uint64_t top) {
    const std::uint64_t table = out_.size();
    const std::size_t offsetWidth = widthFor(table);
    for (std::uint64_t offset : offsets_) appendBigEndian(out_, offset, offsetWidth);
    out_ += std::string(6, '\0');
    out_ += static_cast<char>(offsetWidth);
    out_ += static_cast<char>(refWidth_);
    appendBigEndian(out_, offsets_.size(), 8);
    appendBigEndian(out_, top, 8);
    appendBigEndian(out_, table, 8);
    return std::move(out_);
  }

 private:
  std::optional<std::uint64_t> writeOne(const std::string& text) {
    auto object = textObject(text);
    if (!object) return std::nullopt;
    return leaf(std::move(*object));
  }
  std::optional<std::uint64_t> writeOne(bool b) { return leaf(std::string(1, b ? '\x09' : '\x08')); }
  std::optional<std::uint64_t> writeOne(std::int64_t i) { return leaf(integerObject(i)); }
  std::optional<std::uint64_t> writeOne(double d) {
    std::string object;
    appendReal(object, 0x23, d);
    return leaf(std::move(object));
  }
  std::optional<std::uint64_t> writeOne(const Data& data) { return leaf(dataObject(data.bytes)); }
  std::optional<std::uint64_t> writeOne(const Date& date) { return leaf(dateObject(date)); }

  std::optional<std::uint64_t> writeOne(const Array& array) {
    std::vector<std::uint64_t> refs;
    refs.reserve(array.size());
    for (const Value& item : array) {
      auto ref = write(item);
      if (!ref) return std::nullopt;
      refs.push_back(*ref);
    }
    return container(0xA, array.size(), refs);
  }

  std::optional<std::uint64_t> writeOne(const Dictionary& dictionary) {
    std::vector<std::uint64_t> refs(2 * dictionary.size());
    std::size_t i = 0;
    for (const auto& [key, item] : dictionary) {
      auto keyRef = writeOne(key);
      auto itemRef = keyRef ? write(item) : std::nullopt;
      if (!itemRef) return std::nullopt;
      refs[i] = *keyRef;
      refs[dictionary.size() + i++] = *itemRef;
    }
    return container(0xD, dictionary.size(), refs);
  }

  std::uint64_t leaf(std::string object) {
    const auto [found, added] = leaves_.try_emplace(std::move(object), offsets_.size());
    if (added) place(found->first);
    return found->second;
  }

  std::uint64_t container(std::uint8_t type, std::size_t count, const std::vector<std::uint64_t>& refs) {
    std::string object;
    appendMarker(object, type, count);
    for (std::uint64_t ref : refs) appendBigEndian(object, ref, refWidth_);
    place(object);
    return offsets_.size() - 1;
  }

  void place(const std::string& object) {
    offsets_.push_back(out_.size());
    out_ += object;
  }

  const std::size_t refWidth_;
  std::string out_ = "bplist00";
  std::vector<std::uint64_t> offsets_;
  std::unordered_map<std::string, std::uint64_t> leaves_;
};

}  // namespace

DateParts datePartsOf(const Date& date) {
  constexpr double kLimit = 2147483647.0;
  const double whole = std::clamp(std::trunc(date.secondsSinceReferenceDate), -kLimit, kLimit);
  const double fraction = std::clamp(date.secondsSinceReferenceDate - whole, -0.999999, 0.999999);
  return {static_cast<std::int32_t>(whole), static_cast<std::int32_t>(std::lround(fraction * 1e6))};
}

std::optional<std::string> writeBinaryPlist(const Dictionary& dictionary) {
  const Value root(dictionary);
  Writer writer(objectCount(root));
  const auto top = writer.write(root);
  if (!top) return std::nullopt;
  return writer.finish(*top);
}

}  // namespace pellory::link
