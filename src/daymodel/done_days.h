#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace pellory {

// A goal's completion per day: day key -> done. Keys are opaque texts compared for equality only.
// Equality is map equality (order of insertion plays no part). The in-memory shape is compact,
// because large snapshots hold hundreds of thousands of entries.
class DoneDays {
 public:
  DoneDays();
  ~DoneDays();
  DoneDays(const DoneDays&);
  DoneDays(DoneDays&&) noexcept;
  DoneDays& operator=(const DoneDays&);
  DoneDays& operator=(DoneDays&&) noexcept;

  // The value stored under the key, or nothing when the key is absent.
  std::optional<bool> find(std::string_view dayKey) const;
  // True exactly when the key is present with the value true.
  bool isDone(std::string_view dayKey) const { return find(dayKey).value_or(false); }
  // Inserts or replaces the value under the key.
  void set(std::string_view dayKey, bool done);
  std::size_t size() const;
  bool empty() const { return size() == 0; }
  // Calls visit for every entry, in an unspecified but stable order.
  void forEach(const std::function<void(std::string_view dayKey, bool done)>& visit) const;

  bool operator==(const DoneDays& other) const;

 private:
  struct Storage;
  // (implementation chooses the representation)
};

}  // namespace pellory
