#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "platform/base/result.h"

namespace pellory::resources {

struct Rgba8 {
  std::uint8_t red = 0, green = 0, blue = 0, alpha = 255;
  bool operator==(const Rgba8&) const = default;
};

// A named colour with its light and dark appearance.
struct NamedColor {
  Rgba8 light;
  Rgba8 dark;
  bool operator==(const NamedColor&) const = default;
};

// A deliverable's colour catalogue. A value; safe to read from any thread.
class ColorCatalog {
 public:
  ColorCatalog() = default;
  explicit ColorCatalog(std::map<std::string, NamedColor, std::less<>> colors) : colors_(std::move(colors)) {}

  // Reads colours.json: {"Color-1": {"light": "#rrggbb", "dark": "#rrggbbaa"}, …}; "dark" may be left
  // out (then it is the light value). Fails naming the entry and the reason.
  static base::Result<ColorCatalog> parse(std::string_view json);
  static base::Result<ColorCatalog> load(const std::string& path);

  // Absent when the catalogue has no such name (the caller draws transparent).
  std::optional<NamedColor> find(std::string_view name) const;
  const std::map<std::string, NamedColor, std::less<>>& colors() const { return colors_; }

 private:
  std::map<std::string, NamedColor, std::less<>> colors_;
};

}  // namespace pellory::resources
