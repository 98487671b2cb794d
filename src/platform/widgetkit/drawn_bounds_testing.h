#pragma once

// For tests of widget views: what a laid-out widget draws outside its own bounds.

#include <algorithm>
#include <string>
#include <vector>

#include "platform/ui/layout_record.h"

namespace pellory::widgetkit::testing {

// Every node that paints something (shapes with half their stroke, texts, symbols) and reaches past
// the canvas by more than a hundredth of a point, as "Text \"Read\" [0,70 100x12]"; clips are not
// taken into account, since a widget cut by its mask is the fault this looks for.
inline std::vector<std::string> drawnOutside(const ui::LayoutRecord& record) {
  std::vector<std::string> out;
  constexpr double kTolerance = 0.01;
  for (const ui::LayoutNode& node : record.nodes) {
    if (!node.drawsContent) continue;
    ui::Rect box = node.frame;
    if (auto width = node.attributes.find("lineWidth"); width != node.attributes.end()) {
      const double half = std::stod(width->second) / 2;
      box = box.insetBy(-half, -half);
    }
    const ui::Point corners[] = {
        node.transform.apply({box.minX(), box.minY()}), node.transform.apply({box.maxX(), box.minY()}),
        node.transform.apply({box.minX(), box.maxY()}), node.transform.apply({box.maxX(), box.maxY()})};
    bool outside = false;
    for (const ui::Point& p : corners) {
      outside = outside || p.x < -kTolerance || p.y < -kTolerance || p.x > record.canvas.width + kTolerance ||
                p.y > record.canvas.height + kTolerance;
    }
    if (!outside) continue;
    const ui::Point from = corners[0];
    out.push_back(node.role + (node.text.empty() ? "" : " \"" + node.text.substr(0, 24) + "\"") + " [" +
                  ui::formatLength(std::min(from.x, corners[3].x)) + "," +
                  ui::formatLength(std::min(from.y, corners[3].y)) + " " + ui::formatLength(box.width) + "x" +
                  ui::formatLength(box.height) + "]");
  }
  return out;
}

}  // namespace pellory::widgetkit::testing
