#include "watchapp/pulse_modifier.h"

namespace pellory::watchapp {

ui::Animation PulseModifier::animation() const {
  return active ? ui::Animation::easeInOut(0.7).repeatForever(true) : ui::Animation::defaultAnimation();
}

ui::View PulseModifier::apply(const ui::View& content) const {
  return content.scaleEffect(isOn ? kSwollenScale : 1.0).animation(animation(), isOn ? "true" : "false");
}

}  // namespace pellory::watchapp
