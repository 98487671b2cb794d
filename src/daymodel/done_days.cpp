#include "daymodel/done_days.h"

#include <algorithm>
#include <array>

#include "daymodel/hash_combine.h"

namespace pellory {
namespace {

using TextEntry = std::pair<std::string, bool>;

std::uint32_t keyNumberOf(std::uint32_t entry) {
  return entry >> 1;
}
std::uint32_t packedEntry(std::uint32_t keyNumber, bool done) {
  return (keyNumber << 1) | (done ? 1u : 0u);
}
std::string_view keyOf(const TextEntry& entry) {
  return entry.first;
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
                          [](const TextEntry& entry, std::string_view text) { return keyOf(entry) < text; });
}

// Sorts by key and keeps, of each key, the entry that came last: the stable sort keeps arrival order among
// equal keys, then the last of each run survives. Input already in order skips the sort.
template <class Entry, class KeyOf>
void sortKeepingLast(std::vector<Entry>& entries, KeyOf keyOf) {
  const auto before = [&](const Entry& a, const Entry& b) { return keyOf(a) < keyOf(b); };
  const auto notBefore = [&](const Entry& a, const Entry& b) { return !before(a, b); };
  if (std::adjacent_find(entries.begin(), entries.end(), notBefore) == entries.end()) return;
  std::stable_sort(entries.begin(), entries.end(), before);
  auto out = entries.begin();
  for (auto it = entries.begin(); it != entries.end(); ++it) {
    const auto next = std::next(it);
    if (next != entries.end() && !before(*it, *next)) continue;
    if (out != it) *out = std::move(*it);
    ++out;
  }
  entries.erase(out, entries.end());
}

// Packed entries arrive in any order (the phone writes maps in hash order). A least-significant-digit radix
// sort on the 27 key bits, nine at a time, is stable, so the last of each run of equal keys is the one
// that came last; for a goal's thousand entries it is several times quicker than a comparison sort.
void sortPackedKeepingLast(std::vector<std::uint32_t>& entries) {
  const auto before = [](std::uint32_t a, std::uint32_t b) { return keyNumberOf(a) < keyNumberOf(b); };
  if (std::adjacent_find(entries.begin(), entries.end(), [&](auto a, auto b) { return !before(a, b); }) ==
      entries.end()) {
    return;
  }
  constexpr unsigned kDigitBits = 9, kBuckets = 1u << kDigitBits;
  std::vector<std::uint32_t> buffer(entries.size());
  for (unsigned shift = 1; shift < 28; shift += kDigitBits) {
    std::array<std::uint32_t, kBuckets + 1> starts{};
    for (const std::uint32_t entry : entries) ++starts[((entry >> shift) & (kBuckets - 1)) + 1];
    for (unsigned bucket = 1; bucket <= kBuckets; ++bucket) starts[bucket] += starts[bucket - 1];
    for (const std::uint32_t entry : entries) buffer[starts[(entry >> shift) & (kBuckets - 1)]++] = entry;
    entries.swap(buffer);
  }
  // Of each run of equal keys keep the last.
  auto out = entries.begin();
  for (auto it = entries.begin(); it != entries.end(); ++it) {
    const auto next = std::next(it);
    if (next != entries.end() && keyNumberOf(*next) == keyNumberOf(*it)) continue;
    *out++ = *it;
  }
  entries.erase(out, entries.end());
}

}  // namespace

std::optional<std::uint32_t> DoneDays::packedKeyNumber(std::string_view key) {
  if (key.size() != kPackedKeyLength || key[4] != '-' || key[7] != '-') return std::nullopt;
  std::uint32_t number = 0;
  for (const std::size_t position : {0, 1, 2, 3, 5, 6, 8, 9}) {
    const auto digit = static_cast<std::uint32_t>(static_cast<unsigned char>(key[position])) - '0';
    if (digit > 9) return std::nullopt;
    number = number * 10 + digit;
  }
  return number;
}

void DoneDays::Builder::add(std::string_view dayKey, bool done) {
  addKey(dayKey);
  setLastValue(done);
}

void DoneDays::Builder::addKey(std::string_view dayKey) {
  const auto number = packedKeyNumber(dayKey);
  lastIsText_ = !number;
  if (number) {
    packed_.push_back(packedEntry(*number, false));
  } else {
    texts_.emplace_back(std::string(dayKey), false);
  }
}

void DoneDays::Builder::setLastValue(bool done) {
  if (lastIsText_) {
    texts_.back().second = done;
  } else {
    packed_.back() = packedEntry(keyNumberOf(packed_.back()), done);
  }
}

std::optional<std::string> DoneDays::Builder::lastKey() const {
  if (lastIsText_) return texts_.back().first;
  if (packed_.empty()) return std::nullopt;
  std::string key(kPackedKeyLength, '\0');
  writePackedKey(keyNumberOf(packed_.back()), key.data());
  return key;
}

DoneDays DoneDays::Builder::build() && {
  DoneDays days;
  days.packed_ = std::move(packed_);
  days.texts_ = std::move(texts_);
  sortPackedKeepingLast(days.packed_);
  sortKeepingLast(days.texts_, [](const TextEntry& entry) { return keyOf(entry); });
  days.packed_.shrink_to_fit();
  days.texts_.shrink_to_fit();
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
