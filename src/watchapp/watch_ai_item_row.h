#pragma once

#include <functional>
#include <string>

#include "platform/calendar/device_calendar.h"
#include "platform/ui/view.h"
#include "wire/watch_ai_item.h"

namespace pellory::watchapp {

// What a proposal's row says under its title: a habit's weekdays or "Every day", a task's day ("Today",
// "Tomorrow", "9 March") or "No date". `isKey` says whether `text` is a key of the string table ("Every
// day", "No date", "Today", "Tomorrow") or is shown as is (weekday names, formatted dates).
struct WatchAIItemDateText {
  std::string text;
  bool isKey = false;
  bool operator==(const WatchAIItemDateText&) const = default;
};

// The row's date text for `item` with the calendar's day of "now", time zone and locale. A habit whose
// activeDays hold neither 0 nor 7 entries names each weekday it holds, Monday first and Sunday last, by
// the locale's short stand-alone names joined with one space (duplicates and numbers outside 1…7 add
// nothing); every other habit is "Every day". A task falls on today, tomorrow or another day, which is
// written "d MMMM"; without a day it has none. Repeat rules, times and reminders play no part. Pure.
WatchAIItemDateText watchAIItemDateText(const wire::WatchAIItem& item,
                                        const calendar::DeviceCalendar& calendar);

// One proposal of the AI creation screen's result list: a ring of the item's colour, its title over its
// date text, and a delete button that calls onDelete. The environment holds the DeviceCalendar the date
// text is computed with.
struct WatchAIItemRow {
  wire::WatchAIItem item;
  std::function<void()> onDelete;

  ui::View body(const ui::Environment& environment) const;
};

// The close and delete buttons' label: the symbol, bold, in `color`, centred in 22 × 22 points over a
// grey disc at `discOpacity`.
ui::View iconBadge(const std::string& systemName, double size, const ui::Color& color, double discOpacity);

// How proposals and the Generate button enter and leave: from (nearly) nothing about their centre,
// fading.
ui::Transition scaleAndFade();

}  // namespace pellory::watchapp
