#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "daymodel/widget_sharable.h"
#include "platform/base/result.h"
#include "platform/calendar/device_calendar.h"
#include "wire/message_vocabulary.h"

namespace pellory::watchapp {

// A tick on the wrist that the phone has not yet shown back in a snapshot. It is kept in the watch's app
// group from before it is shown until a snapshot from the phone holds it, and is sent, each time under
// the same link identity, until the phone has taken it: the phone applies what carries one identity once.
// On the wire a tick stays a flip of the item ("toggleTask", "toggleGoalDay").
struct PendingTick {
  std::string identity;
  wire::Action action = wire::Action::toggleTask;  // toggleTask or toggleGoalDay
  std::string objectID;
  std::optional<std::string> dayKey;  // the goal's day, for toggleGoalDay
  bool delivered = false;             // the phone has taken it: each snapshot it sends from then on holds it
  bool operator==(const PendingTick&) const = default;
};

// Flips the first task (toggleTask) or the first goal's value of the day its key names (toggleGoalDay)
// with the tick's identifier: an absent day counts as not done, and un-ticking keeps the key with false.
// The day is the one near the calendar's now that the key names; every key the goal holds for it (one
// written under other digits or another calendar) takes the new value, and the calendar's own key is
// written (daymodel::DoneDays::flip). False, and nothing changed, when the snapshot holds no such item.
bool flip(daymodel::WidgetSharable& snapshot, const PendingTick& tick,
          const calendar::DeviceCalendar& calendar);

// The ticks as the app group keeps them, in order:
// {"ticks":[{"identity":"…","action":"toggleGoalDay","objectID":"G1","dayKey":"2025-03-05","delivered":false}]}
std::string encodePendingTicks(const std::vector<PendingTick>& ticks);
// All or nothing: an error names the first thing that is not a tick.
base::Result<std::vector<PendingTick>> decodePendingTicks(std::string_view json);

// "toggleGoalDay G1 2025-03-05", for logs.
std::string describe(const PendingTick& tick);

}  // namespace pellory::watchapp
