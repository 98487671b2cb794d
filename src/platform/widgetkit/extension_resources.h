#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/base/result.h"
#include "platform/resources/resource_bundle.h"
#include "platform/widgetkit/extension_process.h"

namespace pellory::widgetkit {

// A deliverable's colours and strings (its folder under resources::defaultResourcesRoot()), loaded
// on first use and shared for the rest of the process. Fails with the loader's reason, every time
// once it has failed. Safe from any thread.
base::Result<std::shared_ptr<const resources::ResourceBundle>> extensionResources(
    const std::string& bundleName);

// The bundle's string table in the languages, in order: a key's translation, else the key itself.
StringLookup localizedStrings(std::shared_ptr<const resources::ResourceBundle> bundle,
                              std::vector<std::string> languages);

}  // namespace pellory::widgetkit
