#pragma once

#include "daymodel/widget_sharable.h"
#include "phonewidget/widget_day.h"
#include "platform/ui/view.h"

namespace pellory::phonewidget {

// The colour an item names, from the extension's colour catalogue.
ui::Color itemColor(const daymodel::WidgetSharable::CombinedGoal& item);

// An item's done-indicator: a circle filled with the item's colour when it is completed today and
// with the transparent gray otherwise; the change between the two fades and scales. It fills the
// frame its caller gives it.
ui::View doneIndicator(const daymodel::WidgetSharable::CombinedGoal& item, bool completedToday);

// What a tap on the item runs: UpdateTaskIntent for a task, UpdateGoalIntent for a goal, each with
// the item's objectIDString ("UpdateGoalIntent coreDataObjectID=G1"). The intent runs as the platform
// runs a button's intent, on its background context, and the caller waits for it.
ui::Action toggleAction(const daymodel::WidgetSharable::CombinedGoal& item);

// `covered` with the item's invisible toggle button over all of it, from platform version 17.0 on;
// `covered` unchanged before. A screen reader reads the item once, as its title with its state
// ("Done", "Not done"): the button from 17.0 on, `covered` before; what `covered` shows is not read
// besides.
ui::View withToggleButton(const ui::View& covered, const daymodel::WidgetSharable::CombinedGoal& item,
                          bool completedToday);

// An item's state as a screen reader says it: "Done" or "Not done" (keys of the string table).
ui::LocalizedString spokenState(bool completedToday);
// The day's progress as a screen reader says it: "2 out of 5 completed today".
ui::LocalizedString spokenProgress(const WidgetDay& day);

}  // namespace pellory::phonewidget
