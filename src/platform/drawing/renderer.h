#pragma once

#include <string>
#include <vector>

#include "platform/base/result.h"
#include "platform/ui/color.h"
#include "platform/ui/layout_record.h"

namespace pellory::drawing {

struct RenderOptions {
  double scale = 1;                         // device pixels per point
  ui::RGBA background = ui::RGBA::clear();  // painted under everything
};

// Straight-alpha RGBA pixels, row by row.
struct Bitmap {
  int width = 0;
  int height = 0;
  std::vector<unsigned char> pixels{};  // 4 bytes per pixel
  // The pixel at (x, y) in device pixels; transparent outside the bitmap.
  ui::RGBA at(int x, int y) const;
};

// Draws the record with cairo and pango. Pure apart from the fonts; any thread.
Bitmap renderBitmap(const ui::LayoutRecord& record, const RenderOptions& options = {});
// The PNG bytes (libpng at a low compression level, for speed).
base::Result<std::string> encodePNG(const Bitmap& bitmap);
base::Result<std::string> renderPNG(const ui::LayoutRecord& record, const RenderOptions& options = {});
// An SVG document whose size is the canvas times the scale.
base::Result<std::string> renderSVG(const ui::LayoutRecord& record, const RenderOptions& options = {});
// Writes bytes to a file; fails with the path and the reason.
base::Status writeFile(const std::string& path, const std::string& bytes);

}  // namespace pellory::drawing
