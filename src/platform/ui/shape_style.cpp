#include "platform/ui/shape_style.h"

namespace pellory::ui {
namespace {

const char* materialName(Material material) {
  switch (material) {
    case Material::UltraThin:
      return "ultraThinMaterial";
    case Material::Thin:
      return "thinMaterial";
    case Material::Regular:
      return "regularMaterial";
    case Material::Thick:
      return "thickMaterial";
    case Material::Glass:
      return "glass";
  }
  return "?";
}

}  // namespace

std::string describe(const ShapeStyle& style) {
  if (const auto* color = std::get_if<Color>(&style)) return color->description();
  if (const auto* material = std::get_if<Material>(&style)) return materialName(*material);
  const auto& gradient = std::get<LinearGradient>(style);
  std::string text = "gradient(";
  for (std::size_t i = 0; i < gradient.colors.size(); ++i) {
    if (i) text += ", ";
    text += gradient.colors[i].description();
  }
  return text + ")";
}

}  // namespace pellory::ui
