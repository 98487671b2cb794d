#include "watchwidget/accessory_widget_background.h"

namespace pellory::watchwidget {

ui::View accessoryWidgetBackground() {
  // A veil of white, so that it reads the same over any face colour the white content is drawn on.
  return ui::Circle().fill(ui::Color::white().opacity(0.15));
}

}  // namespace pellory::watchwidget
