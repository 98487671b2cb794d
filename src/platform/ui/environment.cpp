#include "platform/ui/environment.h"

#include <set>

namespace pellory::ui {

LayoutDirection layoutDirectionFor(const std::vector<std::string>& preferredLanguages) {
  if (preferredLanguages.empty()) return LayoutDirection::LeftToRight;
  // The language part of "ar-EG", "he_IL.UTF-8" or "ckb".
  const std::string& first = preferredLanguages.front();
  const std::string language = first.substr(0, first.find_first_of("-_.@"));
  // The languages written in a right-to-left script by default.
  static const std::set<std::string, std::less<>> rightToLeft = {
      "ar", "arc", "ckb", "dv", "fa", "he", "iw", "ks", "ku", "ps", "sd", "syr", "ug", "ur", "yi"};
  return rightToLeft.contains(language) ? LayoutDirection::RightToLeft : LayoutDirection::LeftToRight;
}

std::string Environment::localized(const std::string& key) const {
  return resources ? resources->localized(key, preferredLanguages) : key;
}

}  // namespace pellory::ui
