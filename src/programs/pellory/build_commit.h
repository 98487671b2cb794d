#pragma once

#include <string_view>

namespace pellory::cli {

// The git commit this build was made from, in 12 hexadecimal digits, with "+changes" when tracked files
// differed from it; empty when the build found no git or no repository. Written at build time
// (cmake/WriteBuildCommit.cmake).
std::string_view buildCommit();

}  // namespace pellory::cli
