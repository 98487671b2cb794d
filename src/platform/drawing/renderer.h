#pragma once

#include <string>
#include <vector>

#include "platform/base/result.h"
#include "platform/ui/color.h"
#include "platform/ui/layout_record.h"

namespace pellory::ui {

struct RenderOptions {
  double scale = 1;                 // device pixels per point
  RGBA background = RGBA::clear();  // painted under everything
};

// Straight-alpha RGBA pixels, row by row.
struct Bitmap {
  int width = 0;
  int height = 0;
  std::vector<unsigned char> pixels{};  // 4 bytes per pixel
  // The pixel at (x, y) in device pixels; transparent outside the bitmap.
  RGBA at(int x, int y) const;
};

// Draws the record with cairo and pango. Pure apart from the fonts; any thread.
Bitmap renderBitmap(const LayoutRecord& record, const RenderOptions& options = {});
// The PNG bytes (libpng at a low compression level, for speed).
Result<std::string> encodePNG(const Bitmap& bitmap);
Result<std::string> renderPNG(const LayoutRecord& record, const RenderOptions& options = {});
// An SVG document whose size is the canvas times the scale.
Result<std::string> renderSVG(const LayoutRecord& record, const RenderOptions& options = {});
// Writes bytes to a file; fails with the path and the reason.
Status writeFile(const std::string& path, const std::string& bytes);

}  // namespace pellory::ui
