#include "platform/widgetkit/extension_resources.h"

#include <map>
#include <mutex>

namespace pellory::widgetkit {

base::Result<std::shared_ptr<const resources::ResourceBundle>> extensionResources(
    const std::string& bundleName) {
  static std::mutex mutex;
  static std::map<std::string, base::Result<std::shared_ptr<const resources::ResourceBundle>>> loaded;
  const std::lock_guard lock(mutex);
  if (const auto found = loaded.find(bundleName); found != loaded.end()) return found->second;
  const base::Result<std::string> folder = resources::resourcesFolder(bundleName);
  base::Result<resources::ResourceBundle> bundle =
      folder ? resources::ResourceBundle::load(resources::defaultResourcesRoot(), bundleName)
             : base::Result<resources::ResourceBundle>(folder.error());
  base::Result<std::shared_ptr<const resources::ResourceBundle>> shared =
      bundle ? base::Result<std::shared_ptr<const resources::ResourceBundle>>(
                   std::make_shared<const resources::ResourceBundle>(std::move(bundle).value()))
             : base::Result<std::shared_ptr<const resources::ResourceBundle>>(bundle.error());
  return loaded.emplace(bundleName, std::move(shared)).first->second;
}

StringLookup localizedStrings(std::shared_ptr<const resources::ResourceBundle> bundle,
                              std::vector<std::string> languages) {
  return [bundle = std::move(bundle), languages = std::move(languages)](std::string_view key) {
    return bundle->localized(key, languages);
  };
}

}  // namespace pellory::widgetkit
