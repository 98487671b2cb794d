#pragma once

#include <string>
#include <vector>

namespace pellory::simulator {

// Where a surface sits: the phone's home screen, its lock screen, the watch face, the watch app.
enum class Screen { home, lock, watchFace, watchApp };

// One picture on the page: a widget of a kind in a family, a complication, or the watch app's screen.
struct Surface {
  std::string id;  // "PelloryWidget-systemLarge", "complication-accessoryCorner", "watch"
  Screen screen;
  std::string kind;    // the widget kind (phone widgets)
  std::string family;  // the family (widgets and complications)
};

// Every home-screen widget of both kinds, both lock-screen widgets, the four complications and the
// watch app, in the order the page shows them.
const std::vector<Surface>& simulatedSurfaces();
const Surface* surfaceNamed(const std::string& id);
// The watch face's surface that shows the complication of that family, or null.
const Surface* complicationSurface(const std::string& family);
const char* screenName(Screen screen);

}  // namespace pellory::simulator
