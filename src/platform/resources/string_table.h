#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "platform/base/result.h"

namespace pellory::resources {

// One language's strings: key → text. A value; safe to read from any thread.
class StringTable {
 public:
  StringTable() = default;
  explicit StringTable(std::map<std::string, std::string, std::less<>> entries)
      : entries_(std::move(entries)) {}

  // Reads the .strings format: lines of "key" = "value"; with /* … */ and // comments and the
  // escapes \" \\ \n \t. Fails with the line number and the reason.
  static base::Result<StringTable> parse(std::string_view text);
  static base::Result<StringTable> load(const std::string& path);

  std::optional<std::string> find(std::string_view key) const;
  const std::map<std::string, std::string, std::less<>>& entries() const { return entries_; }

 private:
  std::map<std::string, std::string, std::less<>> entries_;
};

}  // namespace pellory::resources
