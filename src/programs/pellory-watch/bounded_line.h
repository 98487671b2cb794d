#pragma once

#include <cstddef>
#include <istream>
#include <optional>
#include <string>

namespace pellory::cli {

// The next line of `input` (up to a newline, which is not kept, or the end of the input), of which at
// most `limit` + 1 bytes are kept: a longer line is read to its end, and comes back cut, one byte longer
// than the limit, so that its reader knows to refuse it. So no line, however long (a script that is
// /dev/zero), takes more memory than that. Nothing once the input has ended or cannot be read.
std::optional<std::string> readBoundedLine(std::istream& input, std::size_t limit);

}  // namespace pellory::cli
