#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "daymodel/usual_day_key.h"

namespace pellory::daymodel {

class DayNames;

// A goal's completion per day: day key -> done. Keys are opaque texts, kept exactly as they came.
// Equality is map equality (order of insertion plays no part). The in-memory shape is compact,
// because large snapshots hold hundreds of thousands of entries: a key of the usual shape ("dddd-dd-dd"
// in the digits of one digit system, usual_day_key.h) is packed losslessly with its value into four bytes;
// any other key is kept as its text. Both kinds sit in sorted flat vectors, so lookups are binary searches.
// A key is found by its exact text, or a day by any key that names it (DayNames).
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
    friend class DoneDays;
    void addPacked(UsualDayKey key, bool done);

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

  // The day's value: under this device's key for it when present, else under the first other key naming
  // it (its numbers in order, Latin digits before others); nothing when no key names it. A binary search
  // per number of the day, none of the stored keys read as text.
  std::optional<bool> find(const DayNames& day) const;
  bool isDone(const DayNames& day) const { return find(day).value_or(false); }
  // Sets the value under the device's key of the day, and under every other key present that names it,
  // so that no spelling of the day keeps the value it had.
  void set(const DayNames& day, bool done);
  // The day's value negated (false when no key names it), set as above.
  void flip(const DayNames& day) { set(day, !isDone(day)); }
  // The entries whose keys name one of the days, and no others.
  DoneDays onlyDays(const std::vector<DayNames>& days) const;
  // Removes the key's entry, if any.
  void erase(std::string_view dayKey);
  std::size_t size() const { return packed_.size() + texts_.size(); }
  bool empty() const { return size() == 0; }
  // Calls visit(std::string_view dayKey, bool done) for every entry, in an unspecified but stable order.
  template <class Visit>
  void forEach(Visit&& visit) const {
    forEachByShape(visit, visit);
  }
  // As forEach, with the keys of the usual shape (digits of one system and hyphens only, well-formed
  // UTF-8) going to visitUsual and all others to visitOther: a writer can skip escaping for the first.
  template <class VisitUsual, class VisitOther>
  void forEachByShape(VisitUsual&& visitUsual, VisitOther&& visitOther) const {
    for (const std::uint32_t entry : packed_) {
      const UsualDayKey usual = usualKeyOf(entry);
      // A Latin key's length is known here, so the writer's copies of it are of a fixed size.
      if (usual.digits == 0) [[likely]] {
        char key[kLatinDayKeyLength];
        writeLatinDayKey(usual.number, key);
        visitUsual(std::string_view(key, kLatinDayKeyLength), (entry & 1u) != 0);
      } else {
        char key[kLongestUsualDayKey];
        visitUsual(std::string_view(key, writeUsualDayKey(usual, key)), (entry & 1u) != 0);
      }
    }
    for (const auto& [key, done] : texts_) visitOther(std::string_view(key), done);
  }

  bool operator==(const DoneDays& other) const = default;
  std::size_t hash() const noexcept;

 private:
  // A packed entry is (key << 1) | done, where a usual key is (number << 4) | digits: entries sorted by
  // key sort by number first, so the keys of one day in every digit system sit side by side.
  static_assert(kDigitSystemCount == 16, "the digits take four bits of a packed entry");
  static UsualDayKey usualKeyOf(std::uint32_t entry) {
    return {entry >> 5, static_cast<std::uint8_t>((entry >> 1) & (kDigitSystemCount - 1))};
  }

  // Packed entries sorted by key (numbers are below 10^8 < 2^27, so an entry fits 32 bits); the text keys
  // sorted by text. Each key appears once.
  std::vector<std::uint32_t> packed_;
  std::vector<std::pair<std::string, bool>> texts_;
};

}  // namespace pellory::daymodel
