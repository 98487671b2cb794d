#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pellory {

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
    DoneDays build() &&;

   private:
    std::vector<std::uint32_t> packed_;
    std::vector<std::pair<std::string, bool>> texts_;
  };

  // The value stored under the key, or nothing when the key is absent.
  std::optional<bool> find(std::string_view dayKey) const;
  // True exactly when the key is present with the value true.
  bool isDone(std::string_view dayKey) const { return find(dayKey).value_or(false); }
  // Inserts or replaces the value under the key.
  void set(std::string_view dayKey, bool done);
  std::size_t size() const { return packed_.size() + texts_.size(); }
  bool empty() const { return size() == 0; }
  // Calls visit for every entry, in an unspecified but stable order.
  void forEach(const std::function<void(std::string_view dayKey, bool done)>& visit) const;

  bool operator==(const DoneDays& other) const = default;
  std::size_t hash() const noexcept;

 private:
  // Packed entries: (key number << 1) | done, sorted by key number, where the key number of "yyyy-MM-dd"
  // is the decimal number yyyyMMdd (below 2^27); the text keys sorted by text. Each key appears once.
  std::vector<std::uint32_t> packed_;
  std::vector<std::pair<std::string, bool>> texts_;
};

}  // namespace pellory
