#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace pellory::watchapp {

// One line of the watch app's event log, as people and the simulator read it:
// {"event": "send", "objectID": "G1", "dayKey": "2025-03-05"}. Members come in the order they are added;
// texts are written as JSON strings.
class WatchEventJson {
 public:
  explicit WatchEventJson(std::string_view event);

  WatchEventJson& text(std::string_view key, std::string_view value);
  // The text, or null when there is none.
  WatchEventJson& textOrNull(std::string_view key, const std::optional<std::string>& value);
  WatchEventJson& number(std::string_view key, double value);
  WatchEventJson& integer(std::string_view key, std::int64_t value);
  WatchEventJson& boolean(std::string_view key, bool value);
  // A value already written as JSON (a laid-out tree, a list).
  WatchEventJson& json(std::string_view key, std::string_view value);

  // The line, without its newline.
  std::string line() const { return text_ + "}"; }

 private:
  WatchEventJson& key(std::string_view key);

  std::string text_;
};

// A text as a JSON string, quotes included.
std::string jsonString(std::string_view text);

}  // namespace pellory::watchapp
