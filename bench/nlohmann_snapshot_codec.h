#pragma once

#include <string>
#include <string_view>

#include "daymodel/widget_sharable.h"
#include "platform/base/result.h"

namespace pellory::bench {

// The baseline the benchmarks compare against: the same records and the same strict rules, written the
// usual way with nlohmann-json's document tree (parse, then walk; build a tree, then dump).
base::Result<daymodel::WidgetSharable> decodeWithNlohmann(std::string_view json);
std::string encodeWithNlohmann(const daymodel::WidgetSharable& snapshot);

}  // namespace pellory::bench
