#include "platform/resources/resource_bundle.h"

#include <algorithm>
#include <filesystem>

namespace pellory::resources {
namespace {

// "de-CH", "de_CH.UTF-8" → "de"; "zh-Hant" → "zh-Hant" is not needed by any bundle, so the
// language subtag alone decides.
std::string languageCode(std::string_view identifier) {
  auto end = identifier.find_first_of("-_.@");
  std::string code(identifier.substr(0, end));
  for (auto& c : code) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return code;
}

}  // namespace

base::Result<ResourceBundle> ResourceBundle::load(const std::string& root, const std::string& deliverable) {
  namespace fs = std::filesystem;
  fs::path folder = fs::path(root) / deliverable;
  auto colors = ColorCatalog::load((folder / "colours.json").string());
  if (!colors) return colors.error();
  std::map<std::string, StringTable> tables;
  std::error_code error;
  fs::path strings = folder / "strings";
  if (fs::is_directory(strings, error)) {
    for (const auto& entry : fs::directory_iterator(strings, error)) {
      if (entry.path().extension() != ".strings") continue;
      auto table = StringTable::load(entry.path().string());
      if (!table) return table.error();
      tables.emplace(entry.path().stem().string(), std::move(*table));
    }
  }
  if (error) return base::Error{strings.string() + ": " + error.message()};
  return ResourceBundle(std::move(*colors), std::move(tables));
}

std::vector<std::string> ResourceBundle::languages() const {
  std::vector<std::string> names;
  for (const auto& [language, table] : tables_) names.push_back(language);
  return names;
}

std::string ResourceBundle::languageFor(const std::vector<std::string>& preferredLanguages) const {
  for (const auto& preferred : preferredLanguages) {
    std::string code = languageCode(preferred);
    if (code == "en" || tables_.contains(code)) return code;
  }
  return "en";
}

std::string ResourceBundle::localized(std::string_view key,
                                      const std::vector<std::string>& preferredLanguages) const {
  auto table = tables_.find(languageFor(preferredLanguages));
  if (table != tables_.end()) {
    if (auto text = table->second.find(key)) return *text;
  }
  return std::string(key);
}

std::string defaultResourcesRoot() {
  // A program of this build's tree reads the source tree's resources/. Any other program is an installed
  // one (<prefix>/bin/pellory) and reads <prefix>/share/pellory/resources, and only that, even once they
  // are gone: the source tree it was built from may have changed since, or be gone too.
  std::error_code error;
  const std::filesystem::path self = std::filesystem::canonical("/proc/self/exe", error);
  if (error) return PELLORY_RESOURCES_DIR;
  const std::filesystem::path buildTree = std::filesystem::weakly_canonical(PELLORY_BUILD_TREE, error);
  if (!error &&
      std::mismatch(buildTree.begin(), buildTree.end(), self.begin(), self.end()).first == buildTree.end()) {
    return PELLORY_RESOURCES_DIR;
  }
  return (self.parent_path().parent_path() / PELLORY_INSTALLED_RESOURCES_DIR).string();
}

base::Result<std::string> resourcesFolder(std::string_view part) {
  const std::filesystem::path folder = std::filesystem::path(defaultResourcesRoot()) / part;
  std::error_code error;
  if (std::filesystem::is_directory(folder, error)) return folder.string();
  return base::Error{"the resources are missing: " + folder.string() +
                     " is not there (an installed pellory reads PREFIX/share/pellory/resources; "
                     "scripts/install.sh puts them back)"};
}

}  // namespace pellory::resources
