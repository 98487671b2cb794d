#include "phoneapp/sample_records.h"

#include <charconv>

#include "phoneapp/phone_device.h"
#include "phoneapp/snapshot_import.h"

namespace pellory::phoneapp {

extern const char* const kSampleSnapshotTemplate;  // generated from resources/samples/snapshot.json

namespace {

struct Placeholder {
  std::string_view opening;
  bool weekday;
};
constexpr Placeholder kPlaceholders[] = {{"{{day", false}, {"\"{{weekday", true}};

std::string fillDayPlaceholders(std::string_view json, const calendar::DeviceCalendar& calendar) {
  std::string filled;
  filled.reserve(json.size());
  while (!json.empty()) {
    std::size_t next = std::string_view::npos;
    const Placeholder* found = nullptr;
    for (const Placeholder& placeholder : kPlaceholders) {
      if (std::size_t at = json.find(placeholder.opening); at < next) {
        next = at;
        found = &placeholder;
      }
    }
    if (found == nullptr) break;
    filled.append(json.substr(0, next));
    json.remove_prefix(next + found->opening.size());
    // "+N" or "-N" then "}}" (and the closing quote of a weekday).
    int offset = 0;
    std::string_view number = json.substr(json.starts_with('+') ? 1 : 0);
    auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), offset);
    const std::string_view closing = found->weekday ? "}}\"" : "}}";
    std::string_view rest(end, static_cast<std::size_t>(number.data() + number.size() - end));
    if (error != std::errc() || !rest.starts_with(closing)) {
      filled.append(found->opening);  // not a placeholder after all
      continue;
    }
    const calendar::Instant day = calendar.addingDays(calendar.now(), offset);
    filled += found->weekday ? std::to_string(calendar.weekdayNumber(day)) : calendar.dayKey(day);
    json = rest.substr(closing.size());
  }
  filled.append(json);
  return filled;
}

}  // namespace

std::string sampleSnapshotJson(const calendar::DeviceCalendar& calendar) {
  return fillDayPlaceholders(kSampleSnapshotTemplate, calendar);
}

base::Result<std::string> recordsFromSample(const storage::Device& phone,
                                            const calendar::DeviceCalendar& calendar,
                                            const daymodel::WidgetSharable& sample) {
  auto device = PhoneDevice::open(phone, calendar, RecordsOpening::StartOver);
  if (!device) return device.error();
  auto published = (*device)->data().commit([&](PhoneRecords& records) -> base::Status {
    if (base::Status removed = records.removeAll(); !removed) return removed;
    return importSnapshot(records, sample);
  });
  if (!published) return published.error();
  return published->json;
}

}  // namespace pellory::phoneapp
