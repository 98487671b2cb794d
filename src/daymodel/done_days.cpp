#include "daymodel/done_days.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

#include "daymodel/hash_combine.h"

namespace pellory::daymodel {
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

// Packed entries out of order (the phone writes maps in hash order): a least-significant-digit radix sort,
// eight bits at a time over the key bits that differ at all (a few years of days differ in the lowest
// sixteen), is stable, so the last of each run of equal keys is the one that came last; for a goal's
// thousand entries it is several times quicker than a comparison sort.
void sortPackedKeepingLast(std::vector<std::uint32_t>& entries) {
  constexpr unsigned kDigitBits = 8, kBuckets = 1u << kDigitBits;
  std::uint32_t all = ~0u, any = 0;
  for (const std::uint32_t entry : entries) {
    all &= entry;
    any |= entry;
  }
  const std::uint32_t differing = (all ^ any) & ~1u;  // key bits; the done bit is the lowest
  const auto lowest = static_cast<unsigned>(std::countr_zero(differing));
  const auto end = 32u - static_cast<unsigned>(std::countl_zero(differing));
  std::vector<std::uint32_t> buffer(entries.size());
  for (unsigned shift = lowest; shift < end; shift += kDigitBits) {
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

// The eight digits of "yyyy-MM-dd" are read as one 64-bit word, first digit in the lowest byte: checked
// all at once and combined in three steps (pairs, fours, eight) instead of one digit at a time.
std::optional<std::uint32_t> DoneDays::packedKeyNumber(std::string_view key) {
  static_assert(std::endian::native == std::endian::little);
  if (key.size() != kPackedKeyLength || key[4] != '-' || key[7] != '-') return std::nullopt;
  std::uint32_t year = 0;
  std::uint16_t month = 0, day = 0;
  std::memcpy(&year, key.data(), 4);
  std::memcpy(&month, key.data() + 5, 2);
  std::memcpy(&day, key.data() + 8, 2);
  const std::uint64_t text = year | std::uint64_t{month} << 32 | std::uint64_t{day} << 48;
  // Every byte is a digit when its high half is 3 and adding 6 does not carry out of its low half.
  constexpr std::uint64_t kHighHalves = 0xF0F0F0F0F0F0F0F0, kZeros = 0x3030303030303030;
  if ((text & kHighHalves) != kZeros || ((text + 0x0606060606060606) & kHighHalves) != kZeros) {
    return std::nullopt;
  }
  std::uint64_t digits = text - kZeros;
  digits = (digits * 10 + (digits >> 8)) & 0x00FF00FF00FF00FF;
  digits = (digits * 100 + (digits >> 16)) & 0x0000FFFF0000FFFF;
  digits = (digits * 10000 + (digits >> 32)) & 0xFFFFFFFF;
  return static_cast<std::uint32_t>(digits);
}

void DoneDays::Builder::add(std::string_view dayKey, bool done) {
  addKey(dayKey);
  setLastValue(done);
}

void DoneDays::Builder::addKey(std::string_view dayKey) {
  if (addUsual(dayKey, false)) return;
  lastIsText_ = true;
  texts_.emplace_back(std::string(dayKey), false);
}

bool DoneDays::Builder::addUsual(std::string_view dayKey, bool done) {
  const auto number = packedKeyNumber(dayKey);
  if (!number) return false;
  addPacked(*number, done);
  return true;
}

void DoneDays::Builder::addPacked(std::uint32_t keyNumber, bool done) {
  lastIsText_ = false;
  if (!packed_.empty() && keyNumberOf(packed_.back()) >= keyNumber) packedInOrder_ = false;
  packed_.push_back(packedEntry(keyNumber, done));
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
  if (!packedInOrder_) sortPackedKeepingLast(days.packed_);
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

void DoneDays::erase(std::string_view dayKey) {
  if (const auto number = packedKeyNumber(dayKey)) {
    const auto it = packedLowerBound(packed_, *number);
    if (it != packed_.end() && keyNumberOf(*it) == *number) packed_.erase(it);
    return;
  }
  const auto it = textLowerBound(texts_, dayKey);
  if (it != texts_.end() && it->first == dayKey) texts_.erase(it);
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

}  // namespace pellory::daymodel
