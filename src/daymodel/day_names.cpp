#include "daymodel/day_names.h"

#include <algorithm>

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
