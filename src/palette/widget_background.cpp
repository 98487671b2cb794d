#include "palette/widget_background.h"

namespace pellory::palette {

ui::View widgetBackground(const ui::View& content, const ui::View& background) {
  return ui::EnvironmentReader([content, background](const ui::Environment& environment) {
    if (environment.platformVersion >= ui::PlatformVersion{17, 0}) {
      return content.containerBackground(background, ui::Alignment::center());
    }
    return content.background(background, ui::Alignment::center());
  });
}

}  // namespace pellory::palette
