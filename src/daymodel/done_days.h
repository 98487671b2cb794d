#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pellory::daymodel {

// A goal's completion per day: day key -> done. Keys are opaque texts compared for equality only.
// Equality is map equality (order of insertion plays no part). The in-memory shape is compact,
// because large snapshots hold hundreds of thousands of entries: a key of the usual shape (ten ASCII
// characters "dddd-dd-dd") is packed losslessly with its value into four bytes; any other key is kept as
// its text. Both kinds sit in sorted flat vectors, so lookups are binary searches.
class DoneDays {
 public:
  // Collects entries in any order and builds the map at once (sorting once instead of inserting one by one).
  // A key added twice keeps the value added last.
  class Builder {
   public:
    void add(std::string_view dayKey, bool done);
    // A streaming reader meets the key before its value: addKey enters the key (not done), setLastValue
    // then gives it its value (it needs a key added before it), and lastKey names it for an error about
    // its value (nothing before the first key).
    void addKey(std::string_view dayKey);
    void setLastValue(bool done);
    std::optional<std::string> lastKey() const;
    // Enters a key of the usual shape with its value, reading the digits once; false (and nothing entered)
    // for any other key. For a reader that meets whole entries.
    bool addUsual(std::string_view dayKey, bool done);
    DoneDays build() &&;

   private:
    void addPacked(std::uint32_t keyNumber, bool done);

    std::vector<std::uint32_t> packed_;
    std::vector<std::pair<std::string, bool>> texts_;
    bool lastIsText_ = false;
    // Entries arriving in ascending key order (as this system writes them) need no sort.
    bool packedInOrder_ = true;
  };

  // The value stored under the key, or nothing when the key is absent.
  std::optional<bool> find(std::string_view dayKey) const;
  // True exactly when the key is present with the value true.
  bool isDone(std::string_view dayKey) const { return find(dayKey).value_or(false); }
  // Inserts or replaces the value under the key.
  void set(std::string_view dayKey, bool done);
  // Removes the key's entry, if any.
  void erase(std::string_view dayKey);
  std::size_t size() const { return packed_.size() + texts_.size(); }
  bool empty() const { return size() == 0; }
  // Calls visit(std::string_view dayKey, bool done) for every entry, in an unspecified but stable order.
  template <class Visit>
  void forEach(Visit&& visit) const {
    forEachByShape(visit, visit);
  }
  // As forEach, with the keys of the usual shape (ten ASCII characters "dddd-dd-dd", digits and hyphens
  // only) going to visitUsual and all others to visitOther: a writer can skip escaping for the first.
  template <class VisitUsual, class VisitOther>
  void forEachByShape(VisitUsual&& visitUsual, VisitOther&& visitOther) const {
    for (const std::uint32_t entry : packed_) {
      char key[kPackedKeyLength];
      writePackedKey(entry >> 1, key);
      visitUsual(std::string_view(key, kPackedKeyLength), (entry & 1u) != 0);
    }
    for (const auto& [key, done] : texts_) visitOther(std::string_view(key), done);
  }

  bool operator==(const DoneDays& other) const = default;
  std::size_t hash() const noexcept;

 private:
  static constexpr std::size_t kPackedKeyLength = 10;  // "yyyy-MM-dd"
  // The key number of a key of the usual shape, or nothing for any other key.
  static std::optional<std::uint32_t> packedKeyNumber(std::string_view key);
  // Writes the key of a key number: yyyy, MM and dd with the hyphens between, two digits at a time.
  static void writePackedKey(std::uint32_t number, char* key) {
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

  // Packed entries: (key number << 1) | done, sorted by key number, where the key number of "yyyy-MM-dd"
  // is the decimal number yyyyMMdd (below 2^27); the text keys sorted by text. Each key appears once.
  std::vector<std::uint32_t> packed_;
  std::vector<std::pair<std::string, bool>> texts_;
};

}  // namespace pellory::daymodel
