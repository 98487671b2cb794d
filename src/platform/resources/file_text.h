#pragma once

#include <string>

#include "platform/base/result.h"

namespace pellory::resources {

// The whole content of a file; fails with the path and the reason.
base::Result<std::string> readFileText(const std::string& path);

}  // namespace pellory::resources
