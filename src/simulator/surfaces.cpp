#include "simulator/surfaces.h"

namespace pellory::simulator {
namespace {

Surface widget(Screen screen, const std::string& kind, const std::string& family) {
  return {kind + "-" + family, screen, kind, family};
}

std::string complicationID(const std::string& family) {
  return "complication-" + family;
}

Surface complication(const std::string& family) {
  return {complicationID(family), Screen::watchFace, "", family};
}

}  // namespace

const std::vector<Surface>& simulatedSurfaces() {
  static const std::vector<Surface> surfaces = {
      widget(Screen::home, "PelloryWidget", "systemSmall"),
      widget(Screen::home, "PelloryWidget-multiline", "systemSmall"),
      widget(Screen::home, "PelloryWidget", "systemMedium"),
      widget(Screen::home, "PelloryWidget-multiline", "systemMedium"),
      widget(Screen::home, "PelloryWidget", "systemLarge"),
      widget(Screen::home, "PelloryWidget-multiline", "systemLarge"),
      widget(Screen::lock, "PelloryWidget", "accessoryCircular"),
      widget(Screen::lock, "PelloryWidget", "accessoryRectangular"),
      complication("accessoryCircular"),
      complication("accessoryRectangular"),
      complication("accessoryInline"),
      complication("accessoryCorner"),
      {"watch", Screen::watchApp, "", ""},
  };
  return surfaces;
}

const Surface* surfaceNamed(const std::string& id) {
  for (const Surface& surface : simulatedSurfaces()) {
    if (surface.id == id) return &surface;
  }
  return nullptr;
}

const char* screenName(Screen screen) {
  switch (screen) {
    case Screen::home:
      return "home";
    case Screen::lock:
      return "lock";
    case Screen::watchFace:
      return "watchFace";
    case Screen::watchApp:
      return "watchApp";
  }
  return "home";
}

const Surface* complicationSurface(const std::string& family) {
  return surfaceNamed(complicationID(family));
}

}  // namespace pellory::simulator
