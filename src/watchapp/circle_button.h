#pragma once

#include <functional>

#include "platform/ui/animation.h"
#include "platform/ui/color.h"
#include "platform/ui/view.h"
#include "watchapp/calendar_day.h"

namespace pellory::watchapp {

// A round completion indicator in an item's colour: a faint disc while the day is open, a full disc
// springing up from the centre when it is done. The day-of-month label only sizes the circle unless
// showDayTitle is set. The watch's rows pass the values noted beside each field.
struct CircleButton {
  ui::ColorScheme colorScheme = ui::ColorScheme::Dark;  // the environment's appearance
  double shakeAmount = 0;
  bool isOn = false;  // mirrors day.isDone; a change is animated with changeAnimation
  CalendarDay day;
  bool border = false;
  ui::Color color;
  bool isActiveDay = true;
  bool showDayTitle = false;
  std::function<bool()> action;  // rows: returns true at once; never run while touches are off
  ui::Animation changeAnimation = ui::Animation::spring(0.5, 0.45, 0.5);

  ui::View body(const ui::Environment& environment) const;
};

// The opacity of the faint disc for a colour of relative luminance L: 0.275 − 0.2 L in dark appearance,
// 0.1 + 0.2 L in light.
double faintCircleOpacity(double luminance, ui::ColorScheme scheme);

// 0.2126 red + 0.7152 green + 0.0722 blue of the colour as resolved in `environment` the first time
// this colour is asked for; remembered for the life of the process (0 for a colour without components,
// such as a missing catalogue name). Safe from any thread.
double rememberedLuminance(const ui::Color& color, const ui::Environment& environment);

}  // namespace pellory::watchapp
