#include "watchapp/watch_event_json.h"

#include <sstream>

#include "daymodel/json_string.h"

namespace pellory::watchapp {

WatchEventJson::WatchEventJson(std::string_view event) : text_("{\"event\": ") {
  daymodel::appendJsonString(text_, event);
}

WatchEventJson& WatchEventJson::key(std::string_view key) {
  text_ += ", ";
  daymodel::appendJsonString(text_, key);
  text_ += ": ";
  return *this;
}

WatchEventJson& WatchEventJson::text(std::string_view key, std::string_view value) {
  this->key(key);
  daymodel::appendJsonString(text_, value);
  return *this;
}

WatchEventJson& WatchEventJson::textOrNull(std::string_view key, const std::optional<std::string>& value) {
  if (value) return text(key, *value);
  return json(key, "null");
}

WatchEventJson& WatchEventJson::number(std::string_view key, double value) {
  std::ostringstream written;
  written << value;
  return json(key, written.str());
}

WatchEventJson& WatchEventJson::integer(std::string_view key, std::int64_t value) {
  return json(key, std::to_string(value));
}

WatchEventJson& WatchEventJson::boolean(std::string_view key, bool value) {
  return json(key, value ? "true" : "false");
}

WatchEventJson& WatchEventJson::json(std::string_view key, std::string_view value) {
  this->key(key);
  text_ += value;
  return *this;
}

std::string jsonString(std::string_view text) {
  std::string written;
  daymodel::appendJsonString(written, text);
  return written;
}

}  // namespace pellory::watchapp
