#include "daymodel/done_days.h"

#include <algorithm>
#include <array>

#include "daymodel/hash_combine.h"

namespace pellory {
namespace {

constexpr std::size_t kPackedKeyLength = 10;  // "yyyy-MM-dd"

// The key number of a key of the usual shape, or nothing for any other key.
std::optional<std::uint32_t> packedKeyNumber(std::string_view key) {
  if (key.size() != kPackedKeyLength || key[4] != '-' || key[7] != '-') return std::nullopt;
  std::uint32_t number = 0;
  for (std::size_t i = 0; i < kPackedKeyLength; ++i) {
    if (i == 4 || i == 7) continue;
    const char c = key[i];
    if (c < '0' || c > '9') return std::nullopt;
    number = number * 10 + static_cast<std::uint32_t>(c - '0');
  }
  return number;
}

std::array<char, kPackedKeyLength> unpackedKey(std::uint32_t number) {
  std::array<char, kPackedKeyLength> key{};
  for (std::size_t i = kPackedKeyLength; i-- > 0;) {
    if (i == 4 || i == 7) {
      key[i] = '-';
      continue;
    }
    key[i] = static_cast<char>('0' + number % 10);
    number /= 10;
  }
  return key;
}

std::uint32_t keyNumberOf(std::uint32_t entry) {
  return entry >> 1;
}
std::uint32_t packedEntry(std::uint32_t keyNumber, bool done) {
  return (keyNumber << 1) | (done ? 1u : 0u);
}

template <class Entries>
auto packedLowerBound(Entries& entries, std::uint32_t keyNumber) {
  return std::lower_bound(
      entries.begin(), entries.end(), keyNumber,
      [](std::uint32_t entry, std::uint32_t number) { return keyNumberOf(entry) < number; });
}

template <class Entries>
auto textLowerBound(Entries& entries, std::string_view key) {
  return std::lower_bound(entries.begin(), entries.end(), key,
                          [](const auto& entry, std::string_view text) { return entry.first < text; });
}

// Sorts by key, keeping for each key the entry that came last (a stable sort keeps arrival order among
// equal keys, then the last of each run survives).
template <class Entry, class KeyOf>
void sortKeepingLast(std::vector<Entry>& entries, KeyOf keyOf) {
  std::stable_sort(entries.begin(), entries.end(),
                   [&](const Entry& a, const Entry& b) { return keyOf(a) < keyOf(b); });
  auto out = entries.begin();
  for (auto it = entries.begin(); it != entries.end(); ++it) {
    const auto next = std::next(it);
    if (next != entries.end() && !(keyOf(*it) < keyOf(*next))) continue;
    if (out != it) *out = std::move(*it);
    ++out;
  }
  entries.erase(out, entries.end());
  entries.shrink_to_fit();
}

}  // namespace

void DoneDays::Builder::add(std::string_view dayKey, bool done) {
  if (const auto number = packedKeyNumber(dayKey)) {
    packed_.push_back(packedEntry(*number, done));
  } else {
    texts_.emplace_back(std::string(dayKey), done);
  }
}

DoneDays DoneDays::Builder::build() && {
  DoneDays days;
  days.packed_ = std::move(packed_);
  days.texts_ = std::move(texts_);
  // Keys usually arrive already sorted; checking first skips the sort.
  if (!std::is_sorted(days.packed_.begin(), days.packed_.end()) ||
      std::adjacent_find(days.packed_.begin(), days.packed_.end(), [](std::uint32_t a, std::uint32_t b) {
        return keyNumberOf(a) == keyNumberOf(b);
      }) != days.packed_.end()) {
    sortKeepingLast(days.packed_, keyNumberOf);
  } else {
    days.packed_.shrink_to_fit();
  }
  sortKeepingLast(days.texts_,
                  [](const std::pair<std::string, bool>& entry) -> std::string_view { return entry.first; });
  return days;
}

std::optional<bool> DoneDays::find(std::string_view dayKey) const {
  if (const auto number = packedKeyNumber(dayKey)) {
    const auto it = packedLowerBound(packed_, *number);
    if (it == packed_.end() || keyNumberOf(*it) != *number) return std::nullopt;
    return (*it & 1u) != 0;
  }
  const auto it = textLowerBound(texts_, dayKey);
  if (it == texts_.end() || it->first != dayKey) return std::nullopt;
  return it->second;
}

void DoneDays::set(std::string_view dayKey, bool done) {
  if (const auto number = packedKeyNumber(dayKey)) {
    const auto it = packedLowerBound(packed_, *number);
    if (it != packed_.end() && keyNumberOf(*it) == *number) {
      *it = packedEntry(*number, done);
    } else {
      packed_.insert(it, packedEntry(*number, done));
    }
    return;
  }
  const auto it = textLowerBound(texts_, dayKey);
  if (it != texts_.end() && it->first == dayKey) {
    it->second = done;
  } else {
    texts_.emplace(it, std::string(dayKey), done);
  }
}

void DoneDays::forEach(const std::function<void(std::string_view dayKey, bool done)>& visit) const {
  for (const std::uint32_t entry : packed_) {
    const auto key = unpackedKey(keyNumberOf(entry));
    visit(std::string_view(key.data(), key.size()), (entry & 1u) != 0);
  }
  for (const auto& [key, done] : texts_) visit(key, done);
}

std::size_t DoneDays::hash() const noexcept {
  std::size_t seed = size();
  for (const std::uint32_t entry : packed_) hashCombine(seed, entry);
  for (const auto& [key, done] : texts_) {
    hashCombine(seed, key);
    hashCombine(seed, done);
  }
  return seed;
}

}  // namespace pellory
