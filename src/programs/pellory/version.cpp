#include "programs/pellory/version.h"

#include "programs/pellory/build_commit.h"

namespace pellory::cli {

std::string versionText() {
  const std::string_view commit = buildCommit();
  return std::string("pellory ") + PELLORY_VERSION + " (commit " +
         (commit.empty() ? std::string("unknown") : std::string(commit)) + ")";
}

}  // namespace pellory::cli
