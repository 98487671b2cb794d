#pragma once

#include <any>
#include <compare>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <typeindex>
#include <vector>

#include "platform/base/device_kind.h"
#include "platform/base/widget_family.h"
#include "platform/base/widget_rendering_mode.h"
#include "platform/resources/resource_bundle.h"
#include "platform/ui/color.h"
#include "platform/ui/font.h"
#include "platform/ui/shape_style.h"

namespace pellory::ui {

enum class ColorScheme : unsigned char { Light, Dark };
enum class TextAlignment : unsigned char { Leading, Center, Trailing };
// Which way leading runs: left to right, or right to left as in Arabic and Hebrew, where stacks,
// leading and trailing, padding and offsets are mirrored.
enum class LayoutDirection : unsigned char { LeftToRight, RightToLeft };

// The direction of the first preferred language ("ar", "he-IL", "fa_IR.UTF-8" …); left to right
// for none.
LayoutDirection layoutDirectionFor(const std::vector<std::string>& preferredLanguages);
enum class LinePattern : unsigned char { Solid, Dot, Dash, DashDot, DashDotDot };

struct PlatformVersion {
  int major = 17;
  int minor = 0;
  auto operator<=>(const PlatformVersion&) const = default;
};

struct Strikethrough {
  bool active = false;
  LinePattern pattern = LinePattern::Solid;
  std::optional<Color> color{};  // absent: the text's own colour
  bool operator==(const Strikethrough&) const = default;
};

// The values that flow down the view tree. A parent's modifiers change them for its subtree only.
// A value type; copying shares the resource bundle and the objects.
struct Environment {
  // Where the view is shown.
  base::DeviceKind device = base::DeviceKind::Phone;
  std::optional<base::WidgetFamily> widgetFamily{};
  base::WidgetRenderingMode renderingMode = base::WidgetRenderingMode::fullColor;
  ColorScheme colorScheme = ColorScheme::Light;
  PlatformVersion platformVersion;
  std::string locale = "en";
  std::vector<std::string> preferredLanguages = {"en"};
  LayoutDirection layoutDirection = LayoutDirection::LeftToRight;
  double displayScale = 1;
  // The deliverable's colours and strings; absent: every named colour is transparent and every
  // localised text is its key.
  std::shared_ptr<const resources::ResourceBundle> resources;

  // Text attributes inherited by every Text and symbol below.
  Font font = Font::body();
  std::optional<FontWeight> fontWeight{};
  std::optional<ShapeStyle> foregroundStyle{};  // absent: primary
  std::optional<int> lineLimit{};
  TextAlignment multilineTextAlignment = TextAlignment::Leading;
  double minimumScaleFactor = 1;
  Strikethrough strikethrough;

  // The localised text of `key` in the resource bundle for the preferred languages; the key itself
  // when the bundle has no translation.
  std::string localized(const std::string& key) const;

  // Shared objects (such as a store) by their type; absent when none was set.
  template <class T>
  std::shared_ptr<T> object() const {
    auto found = objects_.find(std::type_index(typeid(T)));
    if (found == objects_.end()) return nullptr;
    return std::any_cast<std::shared_ptr<T>>(found->second);
  }
  template <class T>
  void setObject(std::shared_ptr<T> value) {
    objects_[std::type_index(typeid(T))] = std::move(value);
  }

 private:
  std::map<std::type_index, std::any> objects_;
};

}  // namespace pellory::ui
