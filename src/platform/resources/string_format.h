#pragma once

#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace pellory::resources {

using FormatValue = std::variant<long long, std::string>;

// Fills a localised format: "%lld" (and "%d", "%ld") take the next integer, "%@" the next text,
// "%1$lld" / "%2$@" name their argument by position, "%%" is a percent sign. A placeholder without a
// matching argument, or of the other kind, is left as written.
std::string formatString(std::string_view format, const std::vector<FormatValue>& arguments);

}  // namespace pellory::resources
