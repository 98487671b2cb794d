#pragma once

#include <string>

namespace pellory::cli {

// What `pellory --version` prints: "pellory 0.1.0 (commit 1a2b3c4d5e6f)", or "(commit unknown)" for a
// build made without git.
std::string versionText();

}  // namespace pellory::cli
