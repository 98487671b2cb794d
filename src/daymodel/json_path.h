#pragma once

#include <string>
#include <string_view>

namespace pellory::daymodel {

// Appends a member segment to a JSON path as decode errors write it: `.name` for a plain identifier
// (without the dot at the start of a path), `["any text"]` with JSON escapes for any other name or when
// bracketed is set (day keys are always bracketed, being data rather than field names).
void appendMemberSegment(std::string& path, std::string_view name, bool bracketed);
// Appends an array segment `[index]`.
void appendIndexSegment(std::string& path, long long index);

}  // namespace pellory::daymodel
