#include "daymodel/done_days.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

#include "daymodel/day_names.h"
#include "daymodel/hash_combine.h"

namespace pellory::daymodel {
namespace {

using TextEntry = std::pair<std::string, bool>;

// An entry's key: its day number and digits, comparable as one number.
std::uint32_t keyOf(std::uint32_t entry) {
  return entry >> 1;
}
std::uint32_t packedKey(UsualDayKey key) {
  return key.number << 4 | key.digits;
}
std::uint32_t packedEntry(std::uint32_t key, bool done) {
  return (key << 1) | (done ? 1u : 0u);
}
std::uint32_t numberOf(std::uint32_t entry) {
  return entry >> 5;
}
std::string_view textOf(const TextEntry& entry) {
  return entry.first;
}

template <class Entries>
auto packedLowerBound(Entries& entries, std::uint32_t key) {
  return std::lower_bound(entries.begin(), entries.end(), key,
                          [](std::uint32_t entry, std::uint32_t wanted) { return keyOf(entry) < wanted; });
}

// The first entry of the day number in any digits (they sit side by side, Latin first).
template <class Entries>
auto numberLowerBound(Entries& entries, std::uint32_t number) {
  return packedLowerBound(entries, packedKey({number, 0}));
}

template <class Entries>
auto textLowerBound(Entries& entries, std::string_view key) {
  return std::lower_bound(entries.begin(), entries.end(), key,
                          [](const TextEntry& entry, std::string_view text) { return textOf(entry) < text; });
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
    if (next != entries.end() && keyOf(*next) == keyOf(*it)) continue;
    *out++ = *it;
  }
  entries.erase(out, entries.end());
}

}  // namespace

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
  const auto usual = usualDayKey(dayKey);
  if (!usual) return false;
  addPacked(*usual, done);
  return true;
}

void DoneDays::Builder::addPacked(UsualDayKey usual, bool done) {
  lastIsText_ = false;
  const std::uint32_t key = packedKey(usual);
  if (!packed_.empty() && keyOf(packed_.back()) >= key) packedInOrder_ = false;
  packed_.push_back(packedEntry(key, done));
}

void DoneDays::Builder::setLastValue(bool done) {
  if (lastIsText_) {
    texts_.back().second = done;
  } else {
    packed_.back() = packedEntry(keyOf(packed_.back()), done);
  }
}

std::optional<std::string> DoneDays::Builder::lastKey() const {
  if (lastIsText_) return texts_.back().first;
  if (packed_.empty()) return std::nullopt;
  char key[kLongestUsualDayKey];
  return std::string(key, writeUsualDayKey(usualKeyOf(packed_.back()), key));
}

DoneDays DoneDays::Builder::build() && {
  DoneDays days;
  days.packed_ = std::move(packed_);
  days.texts_ = std::move(texts_);
  if (!packedInOrder_) sortPackedKeepingLast(days.packed_);
  sortKeepingLast(days.texts_, [](const TextEntry& entry) { return textOf(entry); });
  days.packed_.shrink_to_fit();
  days.texts_.shrink_to_fit();
  return days;
}

std::optional<bool> DoneDays::find(std::string_view dayKey) const {
  if (const auto usual = usualDayKey(dayKey)) {
    const std::uint32_t key = packedKey(*usual);
    const auto it = packedLowerBound(packed_, key);
    if (it == packed_.end() || keyOf(*it) != key) return std::nullopt;
    return (*it & 1u) != 0;
  }
  const auto it = textLowerBound(texts_, dayKey);
  if (it == texts_.end() || it->first != dayKey) return std::nullopt;
  return it->second;
}

void DoneDays::set(std::string_view dayKey, bool done) {
  if (const auto usual = usualDayKey(dayKey)) {
    const std::uint32_t key = packedKey(*usual);
    const auto it = packedLowerBound(packed_, key);
    if (it != packed_.end() && keyOf(*it) == key) {
      *it = packedEntry(key, done);
    } else {
      packed_.insert(it, packedEntry(key, done));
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
  if (const auto usual = usualDayKey(dayKey)) {
    const std::uint32_t key = packedKey(*usual);
    const auto it = packedLowerBound(packed_, key);
    if (it != packed_.end() && keyOf(*it) == key) packed_.erase(it);
    return;
  }
  const auto it = textLowerBound(texts_, dayKey);
  if (it != texts_.end() && it->first == dayKey) texts_.erase(it);
}

std::optional<bool> DoneDays::find(const DayNames& day) const {
  if (const std::optional<bool> own = find(day.deviceKey())) return own;
  if (packed_.empty()) return std::nullopt;
  for (const std::uint32_t number : day.numbers()) {
    const auto it = numberLowerBound(packed_, number);
    if (it != packed_.end() && numberOf(*it) == number) return (*it & 1u) != 0;
  }
  return std::nullopt;
}

void DoneDays::set(const DayNames& day, bool done) {
  set(day.deviceKey(), done);
  for (const std::uint32_t number : day.numbers()) {
    for (auto it = numberLowerBound(packed_, number); it != packed_.end() && numberOf(*it) == number; ++it) {
      *it = packedEntry(keyOf(*it), done);
    }
  }
}

DoneDays DoneDays::onlyDays(const std::vector<DayNames>& days) const {
  Builder kept;
  for (const DayNames& day : days) {
    for (const std::uint32_t number : day.numbers()) {
      for (auto it = numberLowerBound(packed_, number); it != packed_.end() && numberOf(*it) == number;
           ++it) {
        kept.addPacked(usualKeyOf(*it), (*it & 1u) != 0);
      }
    }
    // A key of the usual shape is among the packed ones already.
    if (const std::optional<bool> done = find(day.deviceKey()); done && !usualDayKey(day.deviceKey())) {
      kept.add(day.deviceKey(), *done);
    }
  }
  return std::move(kept).build();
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
