#include "platform/ui/accessibility.h"

#include <array>
#include <map>

namespace pellory::ui {

std::vector<std::string> AccessibilityTraits::names() const {
  static constexpr std::array<std::pair<AccessibilityTrait, const char*>, 8> kNames{{
      {AccessibilityTrait::button, "button"},
      {AccessibilityTrait::header, "header"},
      {AccessibilityTrait::image, "image"},
      {AccessibilityTrait::selected, "selected"},
      {AccessibilityTrait::staticText, "staticText"},
      {AccessibilityTrait::updatesFrequently, "updatesFrequently"},
      {AccessibilityTrait::adjustable, "adjustable"},
      {AccessibilityTrait::modal, "modal"},
  }};
  std::vector<std::string> out;
  for (const auto& [trait, name] : kNames) {
    if (contains(trait)) out.emplace_back(name);
  }
  return out;
}

std::string AccessibilityText::resolved(const Environment& environment) const {
  return localized ? localizedString(text, arguments, environment) : text;
}

std::optional<std::string> spokenSymbolName(const std::string& systemName) {
  // Our own names for the symbols we draw, said for what they stand for where the platform's
  // would be a shape's name ("square.fill" stops a recording).
  static const std::map<std::string, std::string, std::less<>> kNames = {
      {"checkmark", "Checkmark"}, {"checkmark.seal.fill", "Checkmark seal"},
      {"mic.fill", "Microphone"}, {"plus", "Add"},
      {"sparkles", "Sparkles"},   {"square.fill", "Stop"},
      {"trash", "Delete"},        {"xmark", "Close"},
  };
  const auto found = kNames.find(systemName);
  if (found == kNames.end()) return std::nullopt;
  return found->second;
}

}  // namespace pellory::ui
