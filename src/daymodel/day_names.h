#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/calendar/device_calendar.h"

namespace pellory::daymodel {

// One day as the keys that may name it in a snapshot: the key this device writes for it, and the day's key
// in each calendar devices write keys in (DeviceCalendar::dayKeyInEachCalendar) in the digits of any
// usual key (usual_day_key.h). So a key written on a device under another locale, digits or calendar — or
// on this one before its settings changed — still names its day. Made once for a day (a few look-ups of
// remembered keys), then compared with any number of keys without reading them as dates.
class DayNames {
 public:
  DayNames(const calendar::DeviceCalendar& calendar, calendar::Instant instant);
  // From the texts: the device's key of the day and the day's Latin key in each calendar.
  DayNames(std::string deviceKey, const std::vector<std::string>& keyInEachCalendar);

  // The key this device writes for the day: the one it stores and sends.
  const std::string& deviceKey() const { return deviceKey_; }
  // The numbers (yyyyMMdd) of the day's usual keys, this device's calendar first.
  const std::vector<std::uint32_t>& numbers() const { return numbers_; }
  // Whether the key names the day: it is the device's key, or a usual key of one of the day's numbers.
  bool isNamedBy(std::string_view key) const;

 private:
  std::string deviceKey_;
  std::vector<std::uint32_t> numbers_;
};

// The day within `reach` days of `around` that the key names, looked for from the nearest outwards (of two
// as near, the later first); nothing when none does. For one key at a time: each day looked at costs the
// making of its names.
std::optional<DayNames> nearestDayNamedBy(std::string_view key, const calendar::DeviceCalendar& calendar,
                                          calendar::Instant around, int reach);

// The days within `reach` days of an instant by the keys that name them, made once to find the days of
// many keys. Where a key names two of them, the nearer wins (of two as near, the later).
class DaysByKey {
 public:
  DaysByKey(const calendar::DeviceCalendar& calendar, calendar::Instant around, int reach);
  // The start of the day the key names; nothing when it names none of them.
  std::optional<calendar::Instant> dayOf(std::string_view key) const;

 private:
  std::map<std::string, calendar::Instant, std::less<>> byDeviceKey_;
  std::map<std::uint32_t, calendar::Instant> byNumber_;
};

}  // namespace pellory::daymodel
