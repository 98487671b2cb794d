#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/result.h"
#include "platform/resources/color_catalog.h"
#include "platform/resources/string_table.h"

namespace pellory::resources {

// A deliverable's resources: its colour catalogue and one string table per language. The
// development language is English, whose texts are the keys themselves. A value; any thread.
class ResourceBundle {
 public:
  ResourceBundle() = default;
  ResourceBundle(ColorCatalog colors, std::map<std::string, StringTable> tables)
      : colors_(std::move(colors)), tables_(std::move(tables)) {}

  // Loads <root>/<deliverable>/colours.json and every <root>/<deliverable>/strings/<language>.strings.
  // Fails when the folder or the catalogue is missing or a file does not parse.
  static base::Result<ResourceBundle> load(const std::string& root, const std::string& deliverable);

  const ColorCatalog& colors() const { return colors_; }
  std::vector<std::string> languages() const;

  // The language the bundle speaks for the user: the first preferred language it has a table for
  // ("de-CH" and "de_CH.UTF-8" match "de"), else "en".
  std::string languageFor(const std::vector<std::string>& preferredLanguages) const;
  // The text of `key` in that language; the key itself when the table lacks it.
  std::string localized(std::string_view key, const std::vector<std::string>& preferredLanguages) const;

 private:
  ColorCatalog colors_;
  std::map<std::string, StringTable> tables_;
};

// The folder that holds every deliverable's resources: for a program of this build's tree the source
// tree's resources/; for any other, an installed one, <prefix>/share/pellory/resources (found from the
// program's own path, <prefix>/bin), whether it is there or not.
std::string defaultResourcesRoot();

// The folder of one part of the resources under defaultResourcesRoot() (a deliverable's bundle, the
// simulator's page). Fails when it is not there, with the sentence every program gives for it: which
// folder is missing, and how to put it back.
base::Result<std::string> resourcesFolder(std::string_view part);

}  // namespace pellory::resources
