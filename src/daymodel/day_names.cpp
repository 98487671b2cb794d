#include "daymodel/day_names.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>

#include "daymodel/usual_day_key.h"

namespace pellory::daymodel {

DayNames::DayNames(const calendar::DeviceCalendar& calendar, calendar::Instant instant)
    : DayNames(calendar.dayKey(instant), calendar.dayKeyInEachCalendar(instant)) {}

DayNames::DayNames(std::string deviceKey, const std::vector<std::string>& keyInEachCalendar)
    : deviceKey_(std::move(deviceKey)) {
  for (const std::string& key : keyInEachCalendar) {
    const auto number = latinDayKeyNumber(key);
    if (number && std::ranges::find(numbers_, *number) == numbers_.end()) numbers_.push_back(*number);
  }
}

bool DayNames::isNamedBy(std::string_view key) const {
  if (key == deviceKey_) return true;
  const auto usual = usualDayKey(key);
  return usual && std::ranges::find(numbers_, usual->number) != numbers_.end();
}

namespace {

// Calls visit(offset) for 0, 1, −1, 2, −2, … up to ±reach, until it returns true.
template <class Visit>
void fromTheNearestOutwards(int reach, Visit visit) {
  for (int distance = 0; distance <= reach; ++distance) {
    for (const int offset : {distance, -distance}) {
      if (visit(offset)) return;
      if (distance == 0) break;
    }
  }
}

}  // namespace

std::optional<DayNames> nearestDayNamedBy(std::string_view key, const calendar::DeviceCalendar& calendar,
                                          calendar::Instant around, int reach) {
  // A key of the usual shape is a date in one of the calendars: those few days are looked at, a handful
  // of look-ups instead of one per day within reach (a key far from today named none, after 800 days and
  // 6,400 of them). A calendar with a leap month numbers the months after it one further in its keys than
  // in its fields, so the month beside the key's is tried too; each candidate is checked against the names
  // of its day.
  if (const std::optional<UsualDayKey> usual = usualDayKey(key)) {
    // The watch ticks yesterday, today and tomorrow: their names are known already.
    std::optional<DayNames> near;
    fromTheNearestOutwards(std::min(reach, 1), [&](int offset) {
      DayNames names(calendar, calendar.addingDays(around, offset));
      if (names.isNamedBy(key)) near.emplace(std::move(names));
      return near.has_value();
    });
    if (near) return near;
    const int year = int(usual->number / 10000), month = int(usual->number / 100 % 100),
              day = int(usual->number % 100);
    const calendar::Instant start = calendar.removeTimeStampSafe(around);
    std::optional<DayNames> nearest;
    int nearestOffset = 0;
    for (const int shift : {0, -1, 1}) {
      for (const calendar::Instant candidate :
           calendar.startsOfDateInEachCalendar(year, month + shift, day, start)) {
        const auto hours = std::chrono::duration_cast<std::chrono::hours>(candidate - start).count();
        // Days are 23 to 25 hours long where clocks change: the nearest whole number of days.
        const int offset = int((hours + (hours < 0 ? -12 : 12)) / 24);
        if (std::abs(offset) > reach) continue;
        // Of two as near, the later.
        if (nearest && (std::abs(offset) > std::abs(nearestOffset) ||
                        (std::abs(offset) == std::abs(nearestOffset) && offset <= nearestOffset)))
          continue;
        DayNames names(calendar, calendar.addingDays(start, offset));
        if (!names.isNamedBy(key)) continue;
        nearest.emplace(std::move(names));
        nearestOffset = offset;
      }
    }
    return nearest;
  }
  std::optional<DayNames> found;
  fromTheNearestOutwards(reach, [&](int offset) {
    DayNames day(calendar, calendar.addingDays(around, offset));
    if (day.isNamedBy(key)) found.emplace(std::move(day));
    return found.has_value();
  });
  return found;
}

DaysByKey::DaysByKey(const calendar::DeviceCalendar& calendar, calendar::Instant around, int reach) {
  const calendar::Instant start = calendar.removeTimeStampSafe(around);
  fromTheNearestOutwards(reach, [&](int offset) {
    const calendar::Instant day = calendar.addingDays(start, offset);
    const DayNames names(calendar, day);
    byDeviceKey_.emplace(names.deviceKey(), day);
    for (const std::uint32_t number : names.numbers()) byNumber_.emplace(number, day);
    return false;
  });
}

std::optional<calendar::Instant> DaysByKey::dayOf(std::string_view key) const {
  if (const auto own = byDeviceKey_.find(key); own != byDeviceKey_.end()) return own->second;
  const auto usual = usualDayKey(key);
  if (!usual) return std::nullopt;
  const auto found = byNumber_.find(usual->number);
  return found == byNumber_.end() ? std::nullopt : std::optional(found->second);
}

}  // namespace pellory::daymodel
